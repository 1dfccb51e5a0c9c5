// The "window" service: the page's window controls (minimise, maximise, close, drag) and
// queries of the window's state, size and theme.
#pragma once

#include <memory>

#include "shell/service.hpp"

namespace sealdrop::shell::gtk {

// Its calls must come from WebWindows.
std::unique_ptr<Service> make_window_service();

}  // namespace sealdrop::shell::gtk
