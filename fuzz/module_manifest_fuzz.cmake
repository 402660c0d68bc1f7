# A module's manifest.json as the user dropped it, any bytes, through the strict reader.
find_package(fmt REQUIRED)
add_executable(module_manifest_fuzz "${CMAKE_CURRENT_LIST_DIR}/module_manifest_fuzz.cpp"
  "${VELMAR_SRC}/runtime/manifest_read.cpp" "${VELMAR_SRC}/runtime/json_read.cpp" "${VELMAR_SRC}/text/text_codec.cpp")
target_include_directories(module_manifest_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(module_manifest_fuzz PRIVATE fmt::fmt)
