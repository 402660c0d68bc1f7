# The output of a server search command, cut into messages anywhere.
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
add_executable(search_output_fuzz "${CMAKE_CURRENT_LIST_DIR}/search_output_fuzz.cpp"
  "${VELMAR_SRC}/search/search_lines.cpp" "${VELMAR_SRC}/search/search_request.cpp"
  "${VELMAR_SRC}/ssh/shell_quote.cpp" "${VELMAR_SRC}/text/text_codec.cpp")
target_include_directories(search_output_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(search_output_fuzz PRIVATE fmt::fmt nlohmann_json::nlohmann_json)
