// How a file's first bytes tell the two containers apart.
#include <gtest/gtest.h>

#include <string>

#include "support/bytes_util.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {
namespace {

using namespace test;

// A head that matches the magic and then has version byte 2 is strong. The magic followed by
// another version byte is compatible, but strong_magic is still true. A head that stops within the
// magic and matches it so far, such as "SEAL" or the bare magic, counts as strong; strong_magic is
// true only when the whole magic is present. One wrong byte anywhere, case included, makes the
// file compatible.
TEST(ContainerStart, TheMagicAndVersionDecideAndAShortStartOfThemIsStrong) {
  const std::string magic = "SEALDROP";
  struct Case {
    std::string name;
    Bytes head;
    ContainerFormat format;
    bool strong_magic;
  };
  const Case cases[] = {
      {"empty", {}, ContainerFormat::compatible, false},
      {"random start", from_hex("5a17c3e09b44d2f10866"), ContainerFormat::compatible, false},
      {"magic and version", from_text(magic + "\x02"), ContainerFormat::strong, true},
      {"more than the head", from_text(magic + "\x02 and the rest"), ContainerFormat::strong, true},
      {"magic alone", from_text(magic), ContainerFormat::strong, true},
      {"start of the magic", from_text("SEAL"), ContainerFormat::strong, false},
      {"magic, another version", from_text(magic + "\x03"), ContainerFormat::compatible, true},
      {"magic, version 0", from_text(magic + std::string(1, '\0')), ContainerFormat::compatible,
       true},
      {"magic off by one byte", from_text("SEALDROQ\x02"), ContainerFormat::compatible, false},
      {"first byte only differs", from_text("sEALDROP\x02"), ContainerFormat::compatible, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContainerStart start = identify_container(c.head);
    EXPECT_EQ(start.format, c.format);
    EXPECT_EQ(start.strong_magic, c.strong_magic);
  }
}

}  // namespace
}  // namespace sealdrop
