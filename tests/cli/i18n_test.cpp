// The command line's language: which one the locale asks for, that its Chinese texts are
// the core's own to the byte, and the English ones read from the real compiled catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/byte_figures.hpp"
#include "cli/i18n.hpp"
#include "cli/progress_line.hpp"
#include "services/io_error.hpp"
#include "services/step_error.hpp"

namespace sealdrop::cli {
namespace {

namespace fs = std::filesystem;

TEST(Language, TheFirstSetVariableDecides) {
  using Env = std::map<std::string, std::string>;
  const struct {
    Env env;
    Language language;
  } cases[] = {
      {{}, Language::chinese},
      {{{"LANG", "en_US.UTF-8"}}, Language::english},
      {{{"LANG", "C"}}, Language::chinese},
      {{{"LANG", "POSIX"}}, Language::chinese},
      {{{"LANG", "C.UTF-8"}}, Language::chinese},
      {{{"LANG", "zh_CN.UTF-8"}}, Language::chinese},
      {{{"LANG", "de_DE.UTF-8"}}, Language::chinese},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, Language::english},
      {{{"LC_ALL", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Language::chinese},
      {{{"LANGUAGE", "en_GB:zh_CN"}, {"LC_ALL", "zh_CN.UTF-8"}}, Language::english},
      {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, Language::chinese},
      // An empty variable counts as unset, as it does for the C library.
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, Language::english},
  };
  for (const auto& c : cases) {
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    std::string shown;
    for (const auto& [name, value] : c.env) shown += name + "=" + value + " ";
    EXPECT_EQ(language_asked(lookup), c.language) << shown;
  }
}

TEST(Language, CatalogFoundInstalledOrInTheBuildTree) {
  const fs::path root = fs::temp_directory_path() / ("sealdrop-i18n-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "usr" / "bin");
  const auto place = [](const fs::path& folder) {
    fs::create_directories(folder / "en" / "LC_MESSAGES");
    std::ofstream(folder / "en" / "LC_MESSAGES" / "sealdrop-cli.mo") << "x";
  };
  EXPECT_EQ(catalog_folder((root / "usr" / "bin" / "sealdrop-cli").string()), std::nullopt);
  // A folder of that name is not a catalog.
  fs::create_directories(root / "usr" / "share" / "locale" / "en" / "LC_MESSAGES" /
                         "sealdrop-cli.mo");
  EXPECT_EQ(catalog_folder((root / "usr" / "bin" / "sealdrop-cli").string()), std::nullopt);
  place(root / "build" / "locale");
  EXPECT_EQ(catalog_folder((root / "build" / "sealdrop-cli").string()),
            (root / "build" / "locale").string());
  fs::remove_all(root / "usr" / "share");
  place(root / "usr" / "share" / "locale");
  EXPECT_EQ(catalog_folder((root / "usr" / "bin" / "sealdrop-cli").string()),
            (root / "usr" / "share" / "locale").string());
  fs::remove_all(root);
}

TEST(Fill, NamesAreReplacedOthersLeftAsWritten) {
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"{m} min {s} s left", "3 min 20 s left"},
      {"no names", "no names"},
      {"{unknown} stays", "{unknown} stays"},
      {"an open { brace", "an open { brace"},
      {"{s}{s}", "2020"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fill(c.text, {{"m", "3"}, {"s", "20"}}), c.filled) << c.text;
  // A value holding a name is not filled again.
  EXPECT_EQ(fill("{a} {b}", {{"a", "{b}"}, {"b", "x"}}), "{b} x");
}

// A code with every parameter any code takes, so that each text is whole.
Coded sample(Code code) {
  return {code,
          {{"errno", std::int64_t{2}},
           {"os_text", std::string("No such file or directory")},
           {"detail", std::string("out of memory")},
           {"type", std::string("png")},
           {"path", std::string("out/cat.png")},
           {"command", std::string("encrypt")},
           {"key", std::string("paths")},
           {"found", std::string("null")},
           {"expected", std::string("a sequence")},
           {"value", std::string("x")},
           {"id", std::int64_t{7}}}};
}

// Every code the core has, new ones included: a number that names no code reads "internal".
std::vector<Code> every_code() {
  std::vector<Code> codes;
  for (int n = 0; n <= 255; ++n) {
    const auto code = static_cast<Code>(n);
    if (code == Code::internal || code_name(code) != "internal") codes.push_back(code);
  }
  return codes;
}

bool has_chinese(std::string_view text) {
  // Every CJK ideograph and full-width mark is three bytes starting 0xE3..0xE9 or 0xEF.
  for (const char byte : text) {
    const auto lead = static_cast<unsigned char>(byte);
    if ((lead >= 0xE3 && lead <= 0xE9) || lead == 0xEF) return true;
  }
  return false;
}

// The texts the command line shows without a catalog are the msgids the catalog is keyed
// on: if they drift from the core's, English would silently fall back to Chinese.
TEST(CodedText, ChineseIsTheCoresOwnForEveryCodeAndStep) {
  ASSERT_EQ(language(), Language::chinese);
  const auto codes = every_code();
  ASSERT_EQ(codes.front(), Code::os_error);
  ASSERT_NE(std::find(codes.begin(), codes.end(), Code::no_waiting_question), codes.end());
  for (const Code code : every_code()) {
    const Coded coded = sample(code);
    EXPECT_EQ(coded_text(coded), text(coded)) << code_name(coded.code);
    EXPECT_EQ(told_row(std::nullopt, coded), text(coded)) << code_name(coded.code);
    for (const StepName step :
         {StepName::open, StepName::read, StepName::encrypt, StepName::decrypt, StepName::write}) {
      EXPECT_EQ(told_row(step, coded), step_text(step, coded))
          << code_name(coded.code) << " at " << step_name(step);
    }
  }
}

class English : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(use_english(SEALDROP_TEST_LOCALE_DIR)); }
  void TearDown() override { use_chinese(); }
};

TEST_F(English, RowsAreToldFromTheirCodes) {
  const struct {
    StepError error;
    Direction direction;
    const char* message;
  } cases[] = {
      {{Step::open, io_fault(ENOENT)},
       Direction::encrypt,
       "Could not open the file: No such file or directory (os error 2)"},
      // The cause already names its step: the prefix is not said twice.
      {{Step::cipher, Code::header_rejected},
       Direction::decrypt,
       "Decryption failed: Wrong password or damaged header"},
      {{Step::cipher, with_text(Code::kdf_failed, "out of memory")},
       Direction::decrypt,
       "Decryption failed: Key derivation failed: out of memory"},
      {{Step::write, Code::name_taken},
       Direction::decrypt,
       "Could not write the file: File already exists"},
      {{Step::cancelled, Code::cancelled}, Direction::encrypt, "Cancelled"},
  };
  for (const auto& c : cases) {
    const FileResult row = FileResult::failed("in", "out", c.error, c.direction);
    EXPECT_EQ(row_message(row), c.message);
    EXPECT_NE(row.message, c.message);  // the record itself stays Chinese
  }
  EXPECT_EQ(row_message(FileResult::skipped_as_taken("in", "out")), "Skipped: File already exists");
  // A row without a code keeps the words it came with.
  FileResult bare;
  bare.message = "外部的话";
  EXPECT_EQ(row_message(bare), "外部的话");
}

TEST_F(English, NoCodeIsLeftInChinese) {
  for (const Code code : every_code()) {
    const Coded coded = sample(code);
    for (const StepName step : {StepName::open, StepName::decrypt}) {
      const std::string told = told_row(step, coded);
      EXPECT_FALSE(has_chinese(told)) << code_name(coded.code) << ": " << told;
      EXPECT_EQ(told.find('{'), std::string::npos) << code_name(coded.code) << ": " << told;
    }
  }
}

TEST_F(English, FiguresAndTimesAsEnglishWritesThem) {
  const struct {
    double seconds;
    const char* text;
  } times[] = {
      {0.2, "1 s left"},
      {12, "12 s left"},
      {60, "1 min left"},
      {200, "3 min 20 s left"},
      {3600, "1 h left"},
      {3900, "1 h 5 min left"},
      {3600.0 * 1234, "1,234 h left"},
  };
  for (const auto& c : times) EXPECT_EQ(format_time_left(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(count_text(0), "0");
  EXPECT_EQ(count_text(999), "999");
  EXPECT_EQ(count_text(1234), "1,234");
  EXPECT_EQ(count_text(1234567), "1,234,567");
  EXPECT_EQ(format_bytes(1023), "1,023 B");
  EXPECT_EQ(format_bytes(4.2 * 1024 * 1024 * 1024), "4.2 GB");
  EXPECT_EQ(format_bytes(5000.0 * 1024 * 1024 * 1024 * 1024), "5,000.0 TB");
}

TEST_F(English, ProgressLineCountsWithGroupedDigits) {
  std::vector<std::string> writes;
  ProgressLine::Clock::time_point now{};
  ProgressLine line({[&](std::string_view text) { writes.emplace_back(text); },
                     [] { return std::size_t{80}; }, [&] { return now; }});
  line.processing(1234, 5000, "in/cat.jpg");
  now += std::chrono::milliseconds(1500);
  line.bytes(150u << 20, 1u << 30);
  now += std::chrono::milliseconds(1000);
  line.bytes(250u << 20, 1u << 30);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(),
            "\r[1,234/5,000] cat.jpg  250.0 MB / 1.0 GB · 100.0 MB/s · 8 s left\x1b[K");
}

TEST(Chinese, FiguresStayAsTheyWere) {
  ASSERT_EQ(language(), Language::chinese);
  EXPECT_EQ(count_text(1234567), "1234567");
  EXPECT_EQ(format_bytes(1023), "1023 B");
  EXPECT_EQ(format_time_left(3600.0 * 1234), "剩余 1234 小时");
  // A catalog folder without the catalog leaves the language as it was.
  EXPECT_FALSE(use_english(fs::temp_directory_path().string()));
  EXPECT_EQ(language(), Language::chinese);
  EXPECT_STREQ(tr("请设置密码: "), "请设置密码: ");
}

}  // namespace
}  // namespace sealdrop::cli
