// The questions a batch under "ask" puts to its window: one `file-conflict`
// event per earlier file at an output's name, answered by the page's
// resolve_conflict. Each question has an id unique in the process; the batch
// waits for its answer, or until it is asked to stop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/invocation.hpp"
#include "services/conflicts.hpp"

namespace sealdrop {

inline constexpr std::string_view kFileConflictEvent = "file-conflict";

class ConflictQuestions {
 public:
  // Sends {"id", "path", "name"} to `window` and waits for the answer; nullopt
  // once `watch` asks to stop.
  std::optional<ConflictAnswer> ask(EventSink& window, const std::string& path,
                                    const BatchWatch& watch);
  // The answer to question `id` from `window`. False when no question of that
  // id waits for that window's answer (never asked, answered or given up).
  bool answer(std::uint64_t id, const EventSink* window, ConflictAnswer answer);

 private:
  struct Waiting {
    const EventSink* window;
    std::optional<ConflictAnswer> answer;
  };
  std::mutex mutex_;
  std::condition_variable answered_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Waiting> waiting_;
};

// The process-wide questions, as long-lived as the batches that ask them.
ConflictQuestions& conflict_questions();

// A batch's resolver: asks the batch's window.
class WindowResolver final : public ConflictResolver {
 public:
  WindowResolver(ConflictQuestions& questions, EventSink& window)
      : questions_(questions), window_(window) {}
  std::optional<ConflictAnswer> resolve(const std::string& path, const BatchWatch& watch) override {
    return questions_.ask(window_, path, watch);
  }

 private:
  ConflictQuestions& questions_;
  EventSink& window_;
};

}  // namespace sealdrop
