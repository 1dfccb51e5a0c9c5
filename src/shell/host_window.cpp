/*
 * Builds the shared part of a window, drawing its frame key once at construction.
 */
#include "shell/host_window.hpp"

#include <utility>

#include "shell/frame_key.hpp"

namespace sealdrop::shell {

HostWindow::HostWindow(WindowSettings settings)
    : settings_(std::move(settings)), frame_key_(make_frame_key()) {}

}  // namespace sealdrop::shell
