// What the shell hands to the command layer for one call from the page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace sealdrop {

using Json = nlohmann::ordered_json;

// The invoking window as the command layer sees it: where events go.
// emit() may be called from any thread; it never blocks on the page.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

// Answers one call exactly once, from any thread; later answers are ignored.
// A call dropped without an answer is rejected, so the page never waits forever.
class Responder {
 public:
  using Callback = std::function<void(bool ok, Json value)>;

  explicit Responder(Callback callback) : callback_(std::move(callback)) {}
  Responder(Responder&& other) noexcept : callback_(std::exchange(other.callback_, nullptr)) {}
  Responder& operator=(Responder&&) noexcept = delete;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() {
    if (callback_) reject("call dropped without an answer");
  }

  void resolve(Json value) { answer(true, std::move(value)); }
  void reject(Json value) { answer(false, std::move(value)); }

 private:
  void answer(bool ok, Json value) {
    if (!callback_) return;
    auto callback = std::exchange(callback_, nullptr);
    callback(ok, std::move(value));
  }
  Callback callback_;
};

struct Invocation {
  std::string command;
  Json args;  // the arguments object; anything else counts as a raw-bytes payload
  std::shared_ptr<EventSink> window;
  Responder responder;
};

}  // namespace sealdrop
