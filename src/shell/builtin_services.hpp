// The host's own services, the same on every platform: events between the page and the
// host, and the application's identity with the files launches opened.
#pragma once

#include <memory>
#include <string>

#include "shell/service.hpp"

namespace sealdrop::shell {

class Host;

// "event": listen, unlisten, emit, emit_to. Its calls must come from the host's windows.
std::unique_ptr<Service> make_event_service(Host& host);
// "app": name, version, identifier, shell_version (the web engine's, as the platform tells
// it), take_opened_files, locale (the user's locale and the page language it names) and
// set_language (the calling window's title in that language).
std::unique_ptr<Service> make_app_service(Host& host, std::string shell_version);

}  // namespace sealdrop::shell
