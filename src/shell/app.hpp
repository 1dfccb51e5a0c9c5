// The application builder and the running application.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/invocation.hpp"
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

  // Runs the event loop on the main thread until the last window is closed, then ends the
  // process with the loop's exit code.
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
  // Starts the platform, creates every window whose `create` flag is set and starts
  // loading their pages. Call on the main thread, once.
  std::expected<Application, std::string> build(AppSettings settings) &&;

 private:
  std::vector<std::unique_ptr<Service>> services_;
  InvocationHandler handler_;
};

// The platform's own services, with their built-in settings.
std::unique_ptr<Service> make_dialog_service();  // "dialog"
std::unique_ptr<Service> make_opener_service();  // "opener"

}  // namespace sealdrop::shell
