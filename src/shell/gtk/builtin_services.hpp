// The shell's own services: events, window controls and queries, application identity and
// the files launches opened.
#pragma once

#include <memory>

#include "shell/service.hpp"
#include "shell/settings.hpp"

namespace sealdrop::shell::gtk {

class Core;

std::unique_ptr<Service> make_event_service(Core& core);
std::unique_ptr<Service> make_window_service();
std::unique_ptr<Service> make_app_service(Core& core);  // also the files launches opened

}  // namespace sealdrop::shell::gtk
