// Start-up: builds the application and runs it until its window is closed.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"

namespace sealdrop {

// The application builder with the file dialog and opener services and the command
// router installed (start-up steps 1 to 3). On exit, running batches are stopped and
// waited for, up to kBatchExitWait, so that none leaves a staged file behind.
// `dialogs` replaces the file dialog service (the end-to-end tests answer for the user).
shell::Builder make_builder(std::unique_ptr<shell::Service> dialogs = shell::make_dialog_service());

inline constexpr std::chrono::milliseconds kBatchExitWait{2000};

// Builds the settings record on a thread of its own with an 8 MiB stack; the calling thread
// waits for it. Fails with the message to print when the thread cannot be created or
// building the record fails on it.
std::expected<shell::AppSettings, std::string> build_settings_on_thread();

// Called once by the process entry on the main thread, with the files the program was
// given; ends the process.
[[noreturn]] void run(std::vector<std::string> files);

}  // namespace sealdrop
