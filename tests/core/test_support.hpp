// Recorded events and calls for the command tests, with the shared file helpers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/invocation.hpp"
#include "lib/command_router.hpp"
#include "support/containers.hpp"
#include "support/files.hpp"
#include "utils/bytes.hpp"

namespace sealdrop::test {

struct Event {
  std::string name;
  Json payload;
};

class RecordingWindow : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // The "…-progress" events alone, without the byte counts that come between them.
  std::vector<Event> progress_events() const {
    std::vector<Event> found;
    for (Event& event : events()) {
      if (event.name.ends_with("-progress")) found.push_back(std::move(event));
    }
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

struct Answer {
  bool ok = false;
  Json value;
  Json error;  // the code of a coded rejection, else null
};

// An invocation whose answer can be awaited.
struct Call {
  std::future<Answer> answer;  // before `invocation`, which sets it up
  Invocation invocation;

  Call(std::string command, Json args,
       std::shared_ptr<EventSink> window = std::make_shared<RecordingWindow>())
      : invocation{std::move(command), std::move(args), std::move(window), make_responder()} {}

  Answer wait() {
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      throw std::runtime_error("no answer within 60 s");
    }
    return answer.get();
  }

 private:
  Responder make_responder() {
    auto promise = std::make_shared<std::promise<Answer>>();
    answer = promise->get_future();
    return Responder([promise](bool ok, Json value, Json error) {
      promise->set_value({ok, std::move(value), std::move(error)});
    });
  }
};

// Hands the call to the router as the shell would and waits for its answer.
inline Answer route(Call& call) {
  CommandRouter router;
  EXPECT_TRUE(router.handle(call.invocation)) << call.invocation.command;
  return call.wait();
}

}  // namespace sealdrop::test
