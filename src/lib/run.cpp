#include "lib/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "commands/batch_registry.hpp"
#include "lib/app_settings.hpp"
#include "lib/command_router.hpp"
#include "platform/error_text.hpp"
#include "platform/threads.hpp"

namespace sealdrop {
namespace {

constexpr std::size_t kSettingsStack = 8 * 1024 * 1024;
constexpr int kFatalExit = 101;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kFatalExit);
}

}  // namespace

shell::Builder make_builder(std::unique_ptr<shell::Service> dialogs) {
  shell::Builder builder;
  builder.service(std::move(dialogs)).service(shell::make_opener_service());
  builder.handler([router = std::make_shared<CommandRouter>()](Invocation& invocation) {
    return router->handle(invocation);
  });
  // The process ends without unwinding, under batches still running on the pool: each
  // would leave its staged file (when the folder has no unnamed files) or the temporary
  // name of a replacement. Stopped, they drop it at their next chunk.
  builder.before_exit([] {
    batch_registry().stop_all();
    batch_registry().wait_until_idle(kBatchExitWait);
  });
  return builder;
}

std::expected<shell::AppSettings, std::string> build_settings_on_thread() {
  std::optional<shell::AppSettings> settings;
  const auto ran = platform::run_on_thread(kSettingsStack, "gen-settings", [&settings] {
    try {
      settings = make_app_settings();
    } catch (...) {
      // Reported by the waiting thread: the settings are missing.
    }
  });
  if (!ran)
    return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                           platform::error_message(ran.error()));
  if (!settings) return std::unexpected(std::string("failed to create the generated settings"));
  return std::move(*settings);
}

void run(std::vector<std::string> files) {
  shell::Builder builder = make_builder();
  builder.files(std::move(files));
  auto settings = build_settings_on_thread();
  if (!settings) fatal(settings.error());
  auto app = std::move(builder).build(std::move(*settings));
  if (!app) fatal("error while running the application: " + app.error());
  app->run();
}

}  // namespace sealdrop
