# The server's sha256sum or shasum output.
add_executable(digest_reply_fuzz "${CMAKE_CURRENT_LIST_DIR}/digest_reply_fuzz.cpp"
  "${VELMAR_SRC}/transfer/digest_reply.cpp" "${VELMAR_SRC}/text/unicode_space.cpp")
target_include_directories(digest_reply_fuzz PRIVATE "${VELMAR_SRC}")
