// Start-up: builds the application and runs it until its window is closed.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace sealdrop {

// The application builder with the file dialog and opener services and the command
// router installed (start-up steps 1 to 3).
shell::Builder make_builder();

// Builds the settings record on a thread of its own with an 8 MiB stack; the calling thread
// waits for it. Fails with the message to print when the thread cannot be created or
// building the record fails on it.
std::expected<shell::AppSettings, std::string> build_settings_on_thread();

// Called once by the process entry on the main thread, with the files the program was
// given; ends the process.
[[noreturn]] void run(std::vector<std::string> files);

}  // namespace sealdrop
