# The probe's banner line: the server's first bytes cleaned for display.
add_executable(banner_fuzz "${CMAKE_CURRENT_LIST_DIR}/banner_fuzz.cpp" "${VELMAR_SRC}/ssh/banner_text.cpp"
  "${VELMAR_SRC}/text/text_codec.cpp")
target_include_directories(banner_fuzz PRIVATE "${VELMAR_SRC}")
