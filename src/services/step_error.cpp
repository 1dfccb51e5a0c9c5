/*
 * Turns a failed file's step and cause into the text a batch shows, naming the step before the
 * cause unless the file was cancelled.
 */
#include "services/step_error.hpp"

namespace sealdrop {

std::optional<StepName> told_step(Step step, Direction direction) {
  switch (step) {
    case Step::open: return StepName::open;
    case Step::read: return StepName::read;
    case Step::cipher:
      // The cipher step is told as encrypt or decrypt, following the direction.
      return direction == Direction::encrypt ? StepName::encrypt : StepName::decrypt;
    case Step::write: return StepName::write;
    case Step::cancelled: return std::nullopt;
  }
  return std::nullopt;
}

std::string batch_message(const StepError& error, Direction direction) {
  const auto step = told_step(error.step, direction);
  return step ? step_text(*step, error.cause) : text(error.cause);
}

}  // namespace sealdrop
