# The cron probe's marker lines, read into the cron environment record.
add_executable(cron_probe_fuzz "${CMAKE_CURRENT_LIST_DIR}/cron_probe_fuzz.cpp" "${VELMAR_SRC}/shell/cron_probe.cpp"
  "${VELMAR_SRC}/text/unicode_space.cpp")
target_include_directories(cron_probe_fuzz PRIVATE "${VELMAR_SRC}")
