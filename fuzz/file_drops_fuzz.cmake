# The desktop's file drops: text/uri-list to local paths.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
find_package(fmt REQUIRED)
add_executable(file_drops_fuzz "${CMAKE_CURRENT_LIST_DIR}/file_drops_fuzz.cpp"
  "${VELMAR_SRC}/platform/file_drops.cpp" "${VELMAR_SRC}/runtime/diag.cpp")
target_include_directories(file_drops_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(file_drops_fuzz PRIVATE PkgConfig::WEBKIT fmt::fmt)
