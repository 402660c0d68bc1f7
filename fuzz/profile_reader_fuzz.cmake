# The profile records of profiles.json, through the typed reader and back through the writer.
find_package(fmt REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
add_executable(profile_reader_fuzz "${CMAKE_CURRENT_LIST_DIR}/profile_reader_fuzz.cpp"
  "${VELMAR_SRC}/profiles/profile_reader.cpp" "${VELMAR_SRC}/profiles/profile_sub_record_reader.cpp"
  "${VELMAR_SRC}/profiles/profile_writer.cpp" "${VELMAR_SRC}/runtime/json_read.cpp"
  "${VELMAR_SRC}/text/listing_order.cpp")
target_include_directories(profile_reader_fuzz PRIVATE "${VELMAR_SRC}")
target_link_libraries(profile_reader_fuzz PRIVATE fmt::fmt PkgConfig::ICU)
