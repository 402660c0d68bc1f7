# Release feed, signature and key readers: any bytes from the release host or the build settings.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
add_executable(update_feed_fuzz "${CMAKE_CURRENT_SOURCE_DIR}/update_feed_fuzz.cpp"
  "${VELMAR_SRC}/platform/updater/update_feed.cpp" "${VELMAR_SRC}/platform/updater/minisign.cpp"
  "${VELMAR_SRC}/platform/https_client.cpp"
  "${VELMAR_SRC}/text/release_version.cpp" "${VELMAR_SRC}/runtime/json_read.cpp")
target_include_directories(update_feed_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(update_feed_fuzz PRIVATE PkgConfig::SODIUM CURL::libcurl fmt::fmt nlohmann_json::nlohmann_json)
