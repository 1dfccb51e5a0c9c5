// One call's text as the bridge and the runner parse it: never a crash, whatever the depth;
// a tree equal to the JSON library's own when accepted; refused only where the library
// refuses too, or for its depth.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bridge/message.hpp"

using namespace sealdrop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_message(text, 8);
  if (parsed) {
    if (parsed->dump() != Json::parse(text).dump()) {
      std::fprintf(stderr, "tree differs from the library's\n");
      std::abort();
    }
    wipe_strings(*parsed);
  } else if (!parsed.error().starts_with("nested deeper") && Json::accept(text)) {
    std::fprintf(stderr, "refused a valid text: %s\n", parsed.error().c_str());
    std::abort();
  }
  return 0;
}
