// The application builder and the running application.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.hpp"
#include "shell/service.hpp"
#include "shell/settings.hpp"

namespace sealdrop::shell {

// Takes an invocation that is not a service operation. Returns false, leaving the
// invocation untouched, when it does not know the name.
using InvocationHandler = std::function<bool(Invocation&)>;

class Application {
 public:
  class Impl;
  explicit Application(std::unique_ptr<Impl> impl);
  Application(Application&&) noexcept;
  Application& operator=(Application&&) noexcept;
  ~Application();

  // Runs the event loop on the main thread until the last window is closed, runs the
  // builder's exit step, then ends the process with the loop's exit code. Ends it with 0
  // at once when the files went to the instance already running.
  [[noreturn]] void run();

  // Delivers the payload to every listener of the event, in emission order. Any thread.
  void emit(std::string_view event, const Json& payload);

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  Builder& handler(InvocationHandler handler);
  // Files the program was started with (made absolute against the working directory).
  Builder& files(std::vector<std::string> paths);
  // Runs on the main thread once the last window has closed, before the process ends
  // without unwinding: the place to finish work that must not be cut off.
  Builder& before_exit(std::function<void()> step);
  // Starts the platform, creates every window whose `create` flag is set and starts
  // loading their pages; the files wait for the page (shell/opened_files.hpp). When another
  // instance of the program already runs in the user's session, hands the files to it
  // instead (or, with none, asks it to raise its window) and creates nothing: `run` then
  // ends the process at once with 0. Call on the main thread, once.
  std::expected<Application, std::string> build(AppSettings settings) &&;

 private:
  std::vector<std::unique_ptr<Service>> services_;
  InvocationHandler handler_;
  std::vector<std::string> files_;
  std::function<void()> before_exit_;
};

// The platform's own services, with their built-in settings.
std::unique_ptr<Service> make_dialog_service();  // "dialog"
std::unique_ptr<Service> make_opener_service();  // "opener"

}  // namespace sealdrop::shell
