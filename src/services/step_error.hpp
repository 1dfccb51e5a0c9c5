// Why one file (or one stream) failed, and the message a batch shows for it.
#pragma once

#include <string>

#include "services/direction.hpp"

namespace sealdrop {

// The step a file failed at; a batch names it in front of the cause. A file
// whose batch was stopped while it was read ends at `cancelled`.
enum class Step { open, read, cipher, write, cancelled };

struct StepError {
  Step step;
  std::string cause;  // the I/O error text, or the cipher's own text
};

// The cause with the step's prefix ("打开文件失败: " ...), added only once:
// the cipher's Chinese texts already start with theirs.
std::string batch_message(const StepError& error, Direction direction);

}  // namespace sealdrop
