#include "commands/conflict_questions.hpp"

#include <chrono>

#include "services/paths.hpp"

namespace sealdrop {
namespace {

// A stop sets a flag no one signals: the waiting batch looks at it this often.
constexpr std::chrono::milliseconds kStopLookSpacing{50};

}  // namespace

std::optional<ConflictAnswer> ConflictQuestions::ask(EventSink& window, const std::string& path,
                                                     const BatchWatch& watch) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    waiting_.emplace(id, Waiting{&window, std::nullopt});
  }
  // Outside the lock: an answer may come before emit() returns.
  Json payload = Json::object();
  payload["id"] = id;
  payload["path"] = path;
  payload["name"] = path_leaf(path);
  window.emit(kFileConflictEvent, payload);

  std::unique_lock lock(mutex_);
  const auto question = waiting_.find(id);
  while (!question->second.answer && !watch.stopped()) {
    answered_.wait_for(lock, kStopLookSpacing);
  }
  const std::optional<ConflictAnswer> answer = question->second.answer;
  waiting_.erase(question);
  return answer;
}

bool ConflictQuestions::answer(std::uint64_t id, const EventSink* window, ConflictAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    const auto question = waiting_.find(id);
    if (question == waiting_.end() || question->second.window != window ||
        question->second.answer) {
      return false;
    }
    question->second.answer = answer;
  }
  answered_.notify_all();
  return true;
}

ConflictQuestions& conflict_questions() {
  // Never destroyed: batches on the pool's workers may outlive the exit of main.
  static ConflictQuestions* const questions = new ConflictQuestions;
  return *questions;
}

}  // namespace sealdrop
