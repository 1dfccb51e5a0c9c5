// The settings record the application is built from.
#pragma once

#include <string>

#include "lib/locale.hpp"
#include "shell/settings.hpp"

namespace sealdrop {

// The main window, titled in the given language (the page may switch it later).
shell::WindowSettings make_main_window_settings(PageLanguage language = PageLanguage::zh);
// Everything the app is built from; the page's language follows the user's locale.
shell::AppSettings make_app_settings(const std::string& locale = user_locale());

}  // namespace sealdrop
