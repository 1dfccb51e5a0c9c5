// What a shell service sees of a call, and what it implements.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"

namespace sealdrop::shell {

// The window a call came from, as services see it.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  // The platform's window object (a GtkWindow* on Linux), e.g. to parent a dialog.
  virtual void* native_window() const = 0;
};

struct ServiceCall {
  std::string operation;  // the part after "plugin:<service>|"
  Json args;
  Window& window;
  std::span<const std::string> scope;  // the service's allowed values from the permission list
  Responder responder;
};

// A service answering "plugin:<name>|<operation>" calls, on the main thread.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // False when the service does not provide the operation; the call is then untouched.
  // Otherwise the responder has been answered or taken over.
  virtual bool call(ServiceCall& call) = 0;
};

}  // namespace sealdrop::shell
