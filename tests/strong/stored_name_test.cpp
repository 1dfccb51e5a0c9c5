// UTF-8 well-formedness as the stored-name rule needs it.
#include <string>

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

}  // namespace
}  // namespace sealdrop::strong
