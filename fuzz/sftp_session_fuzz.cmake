# The SFTP session (listing, reads) over a scripted transport whose replies the input decides.
find_package(fmt REQUIRED)
add_executable(sftp_session_fuzz "${CMAKE_CURRENT_LIST_DIR}/sftp_session_fuzz.cpp"
  "${VELMAR_SRC}/ssh/sftp/sftp_session.cpp" "${VELMAR_SRC}/ssh/sftp/sftp_packet.cpp"
  "${VELMAR_SRC}/ssh/sftp/sftp_error.cpp" "${VELMAR_SRC}/ssh/sftp/sftp_request_router.cpp"
  "${VELMAR_SRC}/ssh/sftp/sftp_file.cpp" "${VELMAR_SRC}/text/listing_cap.cpp")
target_include_directories(sftp_session_fuzz PRIVATE "${VELMAR_SRC}")
# Asio 1.22 looks for clang's old experimental coroutines only; clang 14 has the standard ones. Its frame
# recycling pairs aligned_alloc with operator delete under clang, which ASan rightly reports: plain new here.
target_compile_definitions(sftp_session_fuzz PRIVATE ASIO_HAS_CO_AWAIT=1 ASIO_DISABLE_STD_ALIGNED_ALLOC=1)
# clang 14's UBSan cannot compile coroutines ("Cannot represent a difference across sections"): ASan only here.
target_compile_options(sftp_session_fuzz PRIVATE -fno-sanitize=undefined)
target_link_libraries(sftp_session_fuzz PRIVATE fmt::fmt)
