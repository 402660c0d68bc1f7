# The issue service's refusal body, and the page's report record written as the issue body.
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
add_executable(report_answer_fuzz "${CMAKE_CURRENT_SOURCE_DIR}/report_answer_fuzz.cpp"
  "${VELMAR_SRC}/report/report_send.cpp" "${VELMAR_SRC}/platform/https_client.cpp"
  "${VELMAR_SRC}/text/unicode_space.cpp" "${VELMAR_SRC}/runtime/json_read.cpp")
target_include_directories(report_answer_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(report_answer_fuzz PRIVATE CURL::libcurl fmt::fmt nlohmann_json::nlohmann_json ICU::uc)
