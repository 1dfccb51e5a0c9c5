// What the shell hands to the command layer for one call from the page.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "bridge/coded_json.hpp"
#include "utils/catalog.hpp"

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
// A rejection made from a code hands its text as the value and the code, step
// and parameters as `error` (coded_json); any other answer's `error` is null.
class Responder {
 public:
  using Callback = std::function<void(bool ok, Json value)>;
  using CodedCallback = std::function<void(bool ok, Json value, Json error)>;

  // For a front end that has no room for the code: it gets the text alone.
  explicit Responder(Callback callback)
      : callback_([plain = std::move(callback)](bool ok, Json value, Json) {
          plain(ok, std::move(value));
        }) {}
  explicit Responder(CodedCallback callback) : callback_(std::move(callback)) {}
  Responder(Responder&& other) noexcept : callback_(std::exchange(other.callback_, nullptr)) {}
  Responder& operator=(Responder&&) noexcept = delete;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() {
    if (callback_) reject("call dropped without an answer");
  }

  void resolve(Json value) { answer(true, std::move(value)); }
  void reject(Json value) { answer(false, std::move(value)); }
  // Rejects with the text of `cause`, the code beside it.
  void reject(const Coded& cause, std::optional<StepName> step = std::nullopt) {
    answer(false, text(cause), coded_json(step, cause));
  }
  // Passes on an answer as it was given (a value and its `error`).
  void answer(bool ok, Json value, Json error) {
    if (!callback_) return;
    auto callback = std::exchange(callback_, nullptr);
    callback(ok, std::move(value), std::move(error));
  }

 private:
  void answer(bool ok, Json value) { answer(ok, std::move(value), Json(nullptr)); }
  CodedCallback callback_;
};

struct Invocation {
  std::string command;
  Json args;  // the arguments object; anything else counts as a raw-bytes payload
  std::shared_ptr<EventSink> window;
  Responder responder;
};

}  // namespace sealdrop
