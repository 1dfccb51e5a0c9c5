// The settings record the application is built from.
#pragma once

#include "shell/settings.hpp"

namespace sealdrop {

shell::WindowSettings make_main_window_settings();
shell::AppSettings make_app_settings();

}  // namespace sealdrop
