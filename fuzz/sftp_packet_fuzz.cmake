find_package(fmt REQUIRED)
add_executable(sftp_packet_fuzz "${CMAKE_CURRENT_LIST_DIR}/sftp_packet_fuzz.cpp"
  "${VELMAR_SRC}/ssh/sftp/sftp_packet.cpp" "${VELMAR_SRC}/ssh/sftp/sftp_error.cpp")
target_include_directories(sftp_packet_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(sftp_packet_fuzz PRIVATE fmt::fmt)
