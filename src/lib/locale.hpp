// The language the window starts in, from the user's locale settings.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sealdrop {

// The page's languages: Chinese, the product's own, and English.
enum class PageLanguage { zh, en };

// Reads one environment variable: null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The locale that names the user's language: the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; empty when none is.
std::string user_locale(const EnvironmentLookup& lookup);
std::string user_locale();  // from this process's environment

// English for a locale that starts with "en" ("en_GB.UTF-8", "en:de"); Chinese for every
// other, "C", "POSIX" and none included.
PageLanguage language_of_locale(std::string_view locale);

// "zh" or "en", as the page names them.
std::string_view language_code(PageLanguage language);

}  // namespace sealdrop
