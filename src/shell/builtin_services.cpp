/*
 * Implements the platform-neutral "event" and "app" services. Each call picks its work from
 * call.operation, answers through call.responder, and returns true; it returns false, with no
 * answer, for an operation it does not know. Both services keep a reference to the Host, so the
 * host must outlive them. listen and unlisten change the calling window's own listener set, while
 * emit, emit_to and the app queries go through the host.
 */
#include "shell/builtin_services.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "shell/host.hpp"

namespace sealdrop::shell {
namespace {

bool ascii_alnum(char c) {
  // The ASCII ranges are spelled out, so the result does not depend on the C locale.
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Event names as the page may use them: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& name) {
  // An empty name fails, so a call with no "event" string, which string_arg turns into "", is
  // refused. Example: "drag-drop" passes; "a b" fails on the space.
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return ascii_alnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::string string_arg(const Json& args, const char* key) {
  // Missing keys, values that are not strings and arguments that are not objects all yield "", so
  // callers cannot tell a missing value from an empty one.
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return {};
  return args[key].get<std::string>();
}

class EventService final : public Service {
 public:
  explicit EventService(Host& host) : host_(host) {}
  std::string_view name() const override { return "event"; }

  bool call(ServiceCall& call) override {
    // The host hands its services its own windows only.
    auto& window = static_cast<HostWindow&>(call.window);
    // The name is checked before the operation is looked at, so even an unknown operation with a
    // bad name is rejected instead of returning false.
    const std::string event = string_arg(call.args, "event");
    if (!valid_event_name(event)) {
      call.responder.reject("invalid event name \"" + event + "\"");
      return true;
    }
    if (call.operation == "listen" || call.operation == "unlisten") {
      // listen takes the page's listener id from "handler" and unlisten from "eventId", the keys
      // the bridge script sends. Only integer JSON numbers pass; 1.5 or "1" are rejected.
      const char* key = call.operation == "listen" ? "handler" : "eventId";
      if (!call.args.contains(key) || !call.args[key].is_number_integer()) {
        call.responder.reject(std::string("missing listener id \"") + key + "\"");
        return true;
      }
      const auto id = call.args[key].get<std::int64_t>();
      if (call.operation == "listen")
        call.responder.resolve(window.listeners().add(event, id));
      else {
        window.listeners().remove(event, id);
        call.responder.resolve(nullptr);
      }
      return true;
    }
    // The payload defaults to JSON null when the call carries none.
    const Json payload = call.args.value("payload", Json());
    if (call.operation == "emit") {
      host_.emit(event, payload);
    } else if (call.operation == "emit_to") {
      // The target is either a bare label string or an object with "label"; anything else gives an
      // empty label, which is handed to emit_to unchanged.
      const Json& target = call.args.value("target", Json());
      const std::string label =
          target.is_string() ? target.get<std::string>() : string_arg(target, "label");
      host_.emit_to(label, event, payload);
    } else {
      return false;
    }
    call.responder.resolve(nullptr);
    return true;
  }

 private:
  Host& host_;
};

class AppService final : public Service {
 public:
  AppService(Host& host, std::string shell_version)
      : host_(host), shell_version_(std::move(shell_version)) {}
  std::string_view name() const override { return "app"; }

  bool call(ServiceCall& call) override {
    // Settings are read from the host on each call. Only set_language can reject; every other
    // known operation resolves.
    const AppSettings& settings = host_.settings();
    if (call.operation == "take_opened_files")
      call.responder.resolve(host_.take_opened_files());
    else if (call.operation == "name")
      call.responder.resolve(settings.product_name);
    else if (call.operation == "version")
      call.responder.resolve(settings.version);
    else if (call.operation == "identifier")
      call.responder.resolve(settings.identifier);
    else if (call.operation == "shell_version")
      call.responder.resolve(shell_version_);
    else if (call.operation == "locale")
      call.responder.resolve(Json{{"locale", settings.locale}, {"language", settings.language}});
    else if (call.operation == "set_language")
      set_language(call);
    else
      return false;
    return true;
  }

 private:
  // The page changed its language: the window's title follows, from the window's own
  // titles (the page names a language, never the title itself).
  static void set_language(ServiceCall& call) {
    auto& window = static_cast<HostWindow&>(call.window);
    const std::string language = string_arg(call.args, "language");
    // The window's titles are keyed by language, so a missing "language" argument, read as "", is
    // rejected unless "" is itself a key. The title is left as it is on rejection.
    const auto& titles = window.settings().titles;
    const auto title = titles.find(language);
    if (title == titles.end()) {
      call.responder.reject("unknown language \"" + language + "\"");
      return;
    }
    // The title changes before the call is resolved.
    window.set_title(title->second);
    call.responder.resolve(nullptr);
  }

  Host& host_;
  // Fixed at construction; shell_version answers with it unchanged.
  std::string shell_version_;
};

}  // namespace

std::unique_ptr<Service> make_event_service(Host& host) {
  return std::make_unique<EventService>(host);
}

std::unique_ptr<Service> make_app_service(Host& host, std::string shell_version) {
  return std::make_unique<AppService>(host, std::move(shell_version));
}

}  // namespace sealdrop::shell
