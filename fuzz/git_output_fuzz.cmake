# Every reader of git's output on the server, and the reading of a failed action into its code.
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
add_executable(git_output_fuzz "${CMAKE_CURRENT_LIST_DIR}/git_output_fuzz.cpp"
  "${VELMAR_SRC}/git/git_status.cpp" "${VELMAR_SRC}/git/git_log.cpp" "${VELMAR_SRC}/git/git_branches.cpp"
  "${VELMAR_SRC}/git/git_commit.cpp" "${VELMAR_SRC}/git/git_diff.cpp" "${VELMAR_SRC}/git/git_text.cpp"
  "${VELMAR_SRC}/git/git_act.cpp" "${VELMAR_SRC}/git/git_checks.cpp" "${VELMAR_SRC}/git/git_action.cpp"
  "${VELMAR_SRC}/text/unicode_space.cpp" "${VELMAR_SRC}/text/text_codec.cpp" "${VELMAR_SRC}/text/listing_order.cpp"
  "${VELMAR_SRC}/ssh/shell_quote.cpp" "${VELMAR_SRC}/runtime/json_read.cpp")
target_include_directories(git_output_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(git_output_fuzz PRIVATE fmt::fmt nlohmann_json::nlohmann_json PkgConfig::ICU)
