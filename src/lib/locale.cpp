/*
 * Picks the page's language from the environment: the first non-empty of four locale variables,
 * read through a replaceable lookup, maps to English when it starts with "en" and to Chinese
 * otherwise.
 */
#include "lib/locale.hpp"

#include <cstdlib>

namespace sealdrop {

std::string user_locale(const EnvironmentLookup& lookup) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    // An empty value counts as unset, so LANG=en_US still decides when LANGUAGE is set but empty.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string user_locale() {
  return user_locale([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

PageLanguage language_of_locale(std::string_view locale) {
  return locale.starts_with("en") ? PageLanguage::en : PageLanguage::zh;
}

std::string_view language_code(PageLanguage language) {
  return language == PageLanguage::en ? "en" : "zh";
}

}  // namespace sealdrop
