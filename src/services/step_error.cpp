#include "services/step_error.hpp"

#include <string_view>

namespace sealdrop {
namespace {

std::string_view prefix_of(Step step, Direction direction) {
  switch (step) {
    case Step::open:
      return "打开文件失败: ";
    case Step::read:
      return "读取文件失败: ";
    case Step::cipher:
      return direction == Direction::encrypt ? "加密失败: " : "解密失败: ";
    case Step::write:
      return "写入文件失败: ";
    case Step::cancelled:
      return {};
  }
  return {};
}

}  // namespace

std::string batch_message(const StepError& error, Direction direction) {
  const std::string_view prefix = prefix_of(error.step, direction);
  if (error.cause.starts_with(prefix)) return error.cause;
  std::string message(prefix);
  message += error.cause;
  return message;
}

}  // namespace sealdrop
