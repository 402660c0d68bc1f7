# known_hosts reader: plain and hashed names, markers, key decoding through libssh.
find_package(OpenSSL REQUIRED)
pkg_check_modules(LIBSSH REQUIRED IMPORTED_TARGET libssh)
add_executable(known_hosts_fuzz "${CMAKE_CURRENT_SOURCE_DIR}/known_hosts_fuzz.cpp"
  "${VELMAR_SRC}/ssh/host_keys/known_hosts.cpp")
target_include_directories(known_hosts_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(known_hosts_fuzz PRIVATE PkgConfig::LIBSSH OpenSSL::Crypto)
