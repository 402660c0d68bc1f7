# FTP listings: the Unix long form, the DOS form and the fact form.
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
add_executable(ftp_listing_fuzz "${CMAKE_CURRENT_LIST_DIR}/ftp_listing_fuzz.cpp" "${VELMAR_SRC}/ftp/listing_parser.cpp"
  "${VELMAR_SRC}/text/entry_records.cpp" "${VELMAR_SRC}/text/text_codec.cpp" "${VELMAR_SRC}/text/listing_cap.cpp")
target_include_directories(ftp_listing_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(ftp_listing_fuzz PRIVATE fmt::fmt nlohmann_json::nlohmann_json)
