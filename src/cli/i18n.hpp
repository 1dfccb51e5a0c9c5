// The command line's language. Its texts are written in the program's own language (the
// msgids: Chinese, and the few English ones it has always printed); English comes from the
// gettext catalog "sealdrop-cli" installed beside the program, chosen by the locale.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "services/records.hpp"
#include "utils/codes.hpp"

namespace sealdrop::cli {

enum class Language { chinese, english };

inline constexpr const char* kTextDomain = "sealdrop-cli";

// Marks a text for the catalog where it is not translated yet (a constant); tr() it
// where it is shown.
constexpr const char* N_(const char* text) {
  return text;
}

// The language the locale asks for: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// that is set decides, and a value starting with "en" means English. C, POSIX and no
// value at all mean Chinese. `variable` reads the environment (getenv).
Language language_asked(const std::function<const char*(const char*)>& variable);

// The folder holding en/LC_MESSAGES/sealdrop-cli.mo for the program at `program`: the
// installed share/locale beside its bin folder, else the build tree's locale folder.
std::optional<std::string> catalog_folder(const std::string& program);

// Reads the environment and, when it asks for English and the catalog is found, takes
// the texts from it. Called once at start, before any thread.
void choose_language();
// Takes the English texts from the catalog in `folder`; false (and Chinese) when it
// cannot. The catalog is chosen by name: whether the user's English locale is generated
// on the machine does not matter, and the rest of the locale (the system's error texts,
// the numbers in the JSON) stays as it is.
bool use_english(const std::string& folder);
void use_chinese();
Language language();

// `msgid` in the language in use.
const char* tr(const char* msgid);
// `msgid` for `count` things in the language in use: English has a singular and a plural
// form of it, Chinese one text for any count.
const char* trn(const char* msgid, std::uint64_t count);

using Fill = std::pair<std::string_view, std::string_view>;
// `text` with each "{name}" replaced by its value; a name without one stays as it is.
std::string fill(std::string_view text, std::initializer_list<Fill> values);

// A count as the language writes it: "1,234" in English, "1234" in Chinese (where the
// counts printed before grouping existed stay as they were).
std::string count_text(std::uint64_t count);
// A count with its thousands grouped, in either language: "12,345".
std::string grouped_count(std::uint64_t count);

// The core's words for `coded` in the language in use, with its parameters.
std::string coded_text(const Coded& coded);
// A failed file's words in the language in use: the step's prefix, then the cause, the
// prefix only once (the cipher's causes start with theirs), as the core makes them.
std::string told_row(std::optional<StepName> step, const Coded& outcome);
// A batch row's message: in Chinese the row's own, exactly as the records carry it.
std::string row_message(const FileResult& row);

}  // namespace sealdrop::cli
