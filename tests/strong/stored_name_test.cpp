// UTF-8 well-formedness as the stored-name rule needs it, control characters,
// and fitting a restored name to a file system's limit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/stored_name.hpp"

namespace sealdrop::strong {
namespace {

TEST(Utf8, AcceptsEveryLengthOfSequenceAtItsBounds) {
  for (const std::string text :
       {"", "ascii", "\x7f", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80",
        "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "报告"})
    EXPECT_TRUE(is_valid_utf8(text)) << text;
}

TEST(Utf8, RefusesMalformedSequences) {
  for (const std::string text : {"\x80",              // a continuation byte alone
                                 "\xc0\x80",          // overlong NUL
                                 "\xc1\xbf",          // overlong
                                 "\xe0\x9f\xbf",      // overlong three-byte form
                                 "\xf0\x8f\xbf\xbf",  // overlong four-byte form
                                 "\xed\xa0\x80",      // a surrogate
                                 "\xed\xbf\xbf",      // a surrogate
                                 "\xf4\x90\x80\x80",  // above U+10FFFF
                                 "\xf8\x88\x80\x80\x80", "\xff", "\xe6\x8a",
                                 "\xe6\x8a"
                                 "a",
                                 "\xc3"})
    EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
}

TEST(ControlCharacters, AreC0DelAndC1AndNothingElse) {
  for (const std::string& text :
       std::vector<std::string>{std::string("\0", 1), "\x01", "\t", "\n", "\x1b", "\x1f", "\x7f",
                                "\xc2\x80", "\xc2\x85", "\xc2\x9f", "a\nb"})
    EXPECT_TRUE(has_control_character(text)) << testing::PrintToString(text);
  for (const std::string text :
       {" ", "~", "\xc2\xa0", "\xc2\xbf", "\xe2\x80\xa8", "报告", "\xef\xbf\xbd", "\xe2\x80\xae"})
    EXPECT_FALSE(has_control_character(text)) << testing::PrintToString(text);
}

constexpr std::string_view kHan = "\xe5\xad\x97";  // 字, three bytes

std::string repeated(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(ShortenedName, CutsAtACharacterBoundaryAndKeepsTheExtension) {
  const struct {
    std::string name;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"short.txt", 255, "short.txt"},
      {repeated(kHan, 85), 255, repeated(kHan, 85)},  // 255 bytes: fits exactly
      {repeated(kHan, 86), 255, repeated(kHan, 85)},
      {repeated(kHan, 86) + ".txt", 255, repeated(kHan, 83) + ".txt"},              // 249 + 4
      {"a" + repeated(kHan, 86) + ".txt", 255, "a" + repeated(kHan, 83) + ".txt"},  // 250 + 4
      {"ab" + repeated(kHan, 86) + ".txt", 255, "ab" + repeated(kHan, 83) + ".txt"},
      {repeated(kHan, 100) + ".tar.gz", 255, repeated(kHan, 84) + ".gz"},  // from the last dot
      {std::string(300, 'x') + ".jpeg", 255, std::string(250, 'x') + ".jpeg"},
      {"." + std::string(300, 'h'), 255, "." + std::string(254, 'h')},  // a dot file: no extension
      {"x." + std::string(300, 'e'), 255,
       "x." + std::string(253, 'e')},  // no room for the extension
      {"\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7.jpg", 9, "\xf0\x9f\x93\xb7.jpg"},
      {"\xf0\x9f\x93\xb7\xf0\x9f\x93\xb7.jpg", 6, "\xf0\x9f\x93\xb7"},  // no room for a stem too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    const std::string shortened = shortened_name(c.name, c.limit);
    EXPECT_EQ(shortened, c.expected);
    EXPECT_LE(shortened.size(), c.limit);
    EXPECT_TRUE(is_valid_utf8(shortened));
  }
}

}  // namespace
}  // namespace sealdrop::strong
