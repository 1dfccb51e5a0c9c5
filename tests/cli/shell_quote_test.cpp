// Names in the command line's report, quoted as `ls --quoting-style=shell-escape`
// quotes them in a UTF-8 locale (each expected text below is what coreutils'
// ls 9.1 printed for the name).
#include <gtest/gtest.h>

#include "cli/report.hpp"
#include "cli/shell_quote.hpp"

namespace sealdrop::cli {
namespace {

TEST(ShellQuoted, QuotesNamesAsLsDoes) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      // Plain names stay as they are.
      {"plain.txt", "plain.txt"},
      {"报告.txt", "报告.txt"},
      {"out/cat.enc", "out/cat.enc"},
      {"a%b+c,d-e.f:g@h_i", "a%b+c,d-e.f:g@h_i"},
      {"a]b x{y} a~b a#b", "'a]b x{y} a~b a#b'"},
      {"a#b", "a#b"},
      {"a~b", "a~b"},
      {"x{y}", "x{y}"},
      {"-b.jpg", "-b.jpg"},
      // What a shell would read as more than the name.
      {"", "''"},
      {"a b", "'a b'"},
      {"报告 1.txt", "'报告 1.txt'"},
      {"out/cat (1).enc", "'out/cat (1).enc'"},
      {"#x", "'#x'"},
      {"~home", "'~home'"},
      {"q?", "'q?'"},
      {"a\\b", "'a\\b'"},
      {"a=b", "'a=b'"},
      {"a[b", "'a[b'"},
      {"a!b", "'a!b'"},
      {"a^b", "'a^b'"},
      {"$HOME`x`", "'$HOME`x`'"},
      // A single quote: in double quotes when nothing else needs care.
      {"it's", "\"it's\""},
      {"don't stop", "\"don't stop\""},
      {"it's a#b", "'it'\\''s a#b'"},
      {"it's~", "'it'\\''s~'"},
      {"a'b(", "'a'\\''b('"},
      // Control characters, broken bytes and unprintable characters: escaped.
      {"a\nb", "'a'$'\\n''b'"},
      {"\nfail taxes.enc: 解密失败", "''$'\\n''fail taxes.enc: 解密失败'"},
      {"end\n", "'end'$'\\n'"},
      {"\x01", "''$'\\001'"},
      {"\x1b[2J", "''$'\\033''[2J'"},
      {"del\x7f", "'del'$'\\177'"},
      {"tab\tx", "'tab'$'\\t''x'"},
      {"a\tb\tc", "'a'$'\\t''b'$'\\t''c'"},
      {"\a\b\f\r\v", "''$'\\a\\b\\f\\r\\v'"},
      {"c1\xc2\x85x", "'c1'$'\\302\\205''x'"},
      {"bad\xff"
       "byte",
       "'bad'$'\\377''byte'"},
      {"it's\nx", "'it'\\''s'$'\\n''x'"},
      {"\n'", "''$'\\n'\\'''"},
      {"u2028-\xe2\x80\xa8", "'u2028-'$'\\342\\200\\250'"},
      {"u0378-\xcd\xb8", "'u0378-'$'\\315\\270'"},
      {"ufeff-\xef\xbb\xbf", "ufeff-\xef\xbb\xbf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell_quoted(c.name), c.shown) << testing::PrintToString(c.name);
}

TEST(ResultLines, QuoteBothPathsAndNeverCarryARawControlCharacter) {
  BatchResult batch;
  batch.add({"in/taxes.enc", "out/\nfail taxes.enc: 解密失败", true, "解密成功 (txt 文件)"});
  batch.add({"in/\x1b[2J.enc", "", false, "解密失败: 文件已损坏"});
  batch.add({"in/a b.txt", "out/a b.enc", true, "加密成功"});
  EXPECT_EQ(result_lines(batch),
            "ok  in/taxes.enc -> 'out/'$'\\n''fail taxes.enc: 解密失败'\n"
            "fail 'in/'$'\\033''[2J.enc': 解密失败: 文件已损坏\n"
            "ok  'in/a b.txt' -> 'out/a b.enc'\n");
}

}  // namespace
}  // namespace sealdrop::cli
