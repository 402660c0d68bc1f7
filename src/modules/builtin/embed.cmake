# Run as `cmake -DOUTPUT=... -DMANIFEST=... -DSCRIPT=... -P embed.cmake`: writes the built-in monitor's two
# files into a source file as byte arrays, so the executable carries them byte for byte (CRLF included).
function(bytes_of file out)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

bytes_of("${MANIFEST}" manifest)
bytes_of("${SCRIPT}" script)
file(WRITE "${OUTPUT}.tmp" "// Generated from src/modules/builtin/monitor by embed.cmake.
#include \"modules/builtin_modules.hpp\"

namespace velmar::modules {
namespace {
const unsigned char kManifest[] = {
${manifest}};
const unsigned char kScript[] = {
${script}};
}  // namespace

std::string_view monitor_manifest_bytes() { return {reinterpret_cast<const char*>(kManifest), sizeof kManifest}; }
std::string_view monitor_script_bytes() { return {reinterpret_cast<const char*>(kScript), sizeof kScript}; }

}  // namespace velmar::modules
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
