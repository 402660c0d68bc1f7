# FTP control replies: multi-line replies and their bound, the 227 and 257 replies.
find_package(fmt REQUIRED)
add_executable(ftp_reply_fuzz "${CMAKE_CURRENT_LIST_DIR}/ftp_reply_fuzz.cpp" "${VELMAR_SRC}/ftp/ftp_reply.cpp"
  "${VELMAR_SRC}/text/text_codec.cpp")
target_include_directories(ftp_reply_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(ftp_reply_fuzz PRIVATE fmt::fmt)
