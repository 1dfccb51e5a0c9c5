// What a batch does when an output's name is held by a file that was there
// before the batch: the batch's policy, and the one who is asked under "ask".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/batch_watch.hpp"
#include "utils/catalog.hpp"

namespace sealdrop {

// The message of a file left out because its name was taken.
inline const std::string kSkippedMessage = text(Code::skipped_exists);

enum class ConflictChoice {
  replace,    // the earlier file is replaced
  keep_both,  // the output takes the next free "name (n).ext"
  skip,       // the file is left out; its row says so
};

enum class ConflictPolicy {
  replace,
  keep_both,
  skip,
  ask,     // the batch's resolver chooses, file by file
  refuse,  // the file fails: no one may be asked
};

struct ConflictAnswer {
  ConflictChoice choice = ConflictChoice::skip;
  bool apply_to_rest = false;  // the batch's later conflicts take the same choice unasked
};

// Asked in the conflicting file's turn: the batch's files before it have
// finished, the ones after it may go on being read but commit nothing.
class ConflictResolver {
 public:
  // `path`: the earlier file. Waits for the answer; gives nullopt once `watch`
  // asks to stop, which the resolver must notice while it waits.
  virtual std::optional<ConflictAnswer> resolve(const std::string& path,
                                                const BatchWatch& watch) = 0;

 protected:
  ~ConflictResolver() = default;
};

struct ConflictRule {
  ConflictPolicy policy = ConflictPolicy::replace;
  ConflictResolver* resolver = nullptr;  // needed under `ask`
};

}  // namespace sealdrop
