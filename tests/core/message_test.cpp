// Parsing one call's text: the same tree as any JSON parser builds, and no nesting past the
// limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/message.hpp"

namespace sealdrop {
namespace {

// Builds `levels` nested arrays, or objects each opened as {"k": and closed with the `close`
// character, around `inner`; nested(2, '{', '}') gives {"k":{"k":0}} and nested(2, '[', ']') gives
// [[]].
std::string nested(std::size_t levels, char open, char close, const std::string& inner = "") {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open == '{' ? std::string("{\"k\":") : "[";
  // With no `inner`, the innermost object still needs a value after its key, so "0" is added; an
  // empty array needs nothing.
  text += inner.empty() ? (open == '{' ? "0" : "") : inner;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

// The last two texts sit exactly at the default limit of 64 levels: 64 arrays, and 63 objects
// around one array.
TEST(ParseMessage, BuildsTheSameTreeAsTheLibrary) {
  for (const std::string& text : std::vector<std::string>{
           R"({"cmd":"aes_encrypt","args":{"data":[1,2,255],"key":"pw"}})",
           R"({"b":1,"a":2,"b":3})",  // a repeated key keeps its first place, the last value
           R"({"s":"\u00e9\ud83d\ude00\n\"","n":[-1,18446744073709551615,1.5e3,0.25,null,true]})",
           R"([[], {}, [{}], {"x": [[]]}])",
           R"("just a string")",
           "  42 ",
           nested(64, '[', ']'),
           nested(63, '{', '}', nested(1, '[', ']')),
       }) {
    const auto parsed = parse_message(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    // Comparing serialized forms checks values, key order and duplicate-key handling against the
    // library's own parse.
    EXPECT_EQ(parsed->dump(), Json::parse(text).dump()) << text;
  }
}

// Each case is one level past 64; the one inside the arguments counts the call object and the args
// object, so 2 + 63 = 65.
TEST(ParseMessage, RefusesNestingPastTheLimit) {
  const std::string too_deep = "nested deeper than 64 levels";
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"65 arrays", nested(65, '[', ']')},
      {"65 objects", nested(65, '{', '}')},
      {"64 objects around an array", nested(64, '{', '}', "[]")},
      {"deep inside a call's arguments",
       R"({"cmd":"aes_encrypt","args":{"data":)" + nested(63, '[', ']') + "}}"},
      {"50,000 arrays", nested(50'000, '[', ']')},
      {"a million unclosed arrays", std::string(1'000'000, '[')},
  };
  // The million unclosed arrays must still report depth rather than invalid JSON, so depth is
  // refused before the missing ends are found.
  for (const auto& c : cases) {
    const auto parsed = parse_message(c.text);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error(), too_deep) << c.name;
  }
  // The second argument sets the limit, and a depth equal to it is accepted.
  EXPECT_TRUE(parse_message(nested(3, '[', ']'), 3));
  EXPECT_FALSE(parse_message(nested(4, '[', ']'), 3));
}

TEST(ParseMessage, RefusesTextThatIsNotOneJsonValue) {
  for (const std::string& text :
       std::vector<std::string>{"", " ", "{", R"({"a":1}})", R"({"a":1} {"b":2})", "[1,]",
                                R"({"a" 1})", "nul", R"("\x")", "\"\xff\"", "[1]x"}) {
    const auto parsed = parse_message(text);
    ASSERT_FALSE(parsed) << text;
    // Trailing text, a trailing comma, a bad escape and a raw 0xff byte all share this error
    // prefix.
    EXPECT_TRUE(parsed.error().starts_with("not valid JSON")) << parsed.error();
  }
}

}  // namespace
}  // namespace sealdrop
