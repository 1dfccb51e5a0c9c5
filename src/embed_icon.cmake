# Writes the window icon (raw RGBA bytes) as a C++ source: cmake -DINPUT=… -DOUTPUT=… -P
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "The window icon ${INPUT} is missing.")
endif()
file(SIZE "${INPUT}" size)
if(NOT size EQUAL 4096)
  message(FATAL_ERROR "The window icon ${INPUT} has ${size} bytes; 32x32 RGBA needs 4096.")
endif()
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from the window icon at build time. Do not edit.
#include <cstdint>
#include <span>

namespace sealdrop {
namespace {
const std::uint8_t icon[] = {
${bytes}};
}  // namespace

std::span<const std::uint8_t> window_icon_rgba() { return icon; }

}  // namespace sealdrop
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
