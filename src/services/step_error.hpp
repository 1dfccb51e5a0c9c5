// Why one file (or one stream) failed, and the message a batch shows for it.
#pragma once

#include <optional>
#include <string>

#include "services/direction.hpp"
#include "utils/catalog.hpp"
#include "utils/codes.hpp"

namespace sealdrop {

// The step a file failed at; a batch names it in front of the cause. A file
// whose batch was stopped while it was read ends at `cancelled`.
enum class Step { open, read, cipher, write, cancelled };

struct StepError {
  Step step;
  Fault cause;  // the system's error, the cipher's, or one the jobs found themselves
};

// The step as the user is told it (the cipher's is the direction's); none for
// a cancelled file, whose cause says it all.
std::optional<StepName> told_step(Step step, Direction direction);

// The cause with the step's prefix ("打开文件失败: " ...), added only once:
// the cipher's Chinese texts already start with theirs.
std::string batch_message(const StepError& error, Direction direction);

}  // namespace sealdrop
