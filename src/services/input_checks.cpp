/*
 * Runs the checks an input passes before any output exists. A descriptor the caller opened is
 * wrapped, or refused at the open step. A compatible container's last two blocks are read and
 * checked against the key. The stream check reads the head first, and runs that end check only
 * when the input is a regular file and no strong container showed.
 */
#include "services/input_checks.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>

#include "services/io_error.hpp"
#include "services/stream_pump.hpp"
#include "utils/aes_cbc.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {

std::expected<InputFile, StepError> adopt_input(platform::UniqueFd fd) {
  auto input = InputFile::adopt(std::move(fd));
  if (!input) return std::unexpected(StepError{Step::open, io_fault(input.error())});
  return std::move(*input);
}

std::expected<bool, StepError> check_container_end(InputFile& input, ByteView key) {
  std::array<std::uint8_t, 2 * kBlockSize> tail{};
  // At most two blocks are read. A file shorter than that is read whole, so the offset
  // input.size() - length never goes below zero.
  const std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), tail.size()));
  const auto read = input.read_at(input.size() - length, std::span(tail).first(length));
  if (!read) return std::unexpected(StepError{Step::read, io_fault(read.error())});
  if (*read != length) return false;
  if (auto checked = check_container_tail(input.size(), std::span(tail).first(length), key);
      !checked) {
    return std::unexpected(StepError{Step::cipher, std::move(checked.error())});
  }
  return true;
}

std::expected<void, StepError> check_stream_input(InputFile& input, std::string_view password) {
  if (!input.is_regular()) return {};
  std::array<std::uint8_t, kContainerHeadSize> head{};
  const auto head_read = input.read_at(0, head);
  // A failed or empty head read is passed over here. The end check below reads the file again and
  // reports its own failure.
  if (head_read && *head_read > 0 &&
      identify_container(std::span(head).first(*head_read)).strong_magic) {
    return std::unexpected(StepError{Step::cipher, kStrongNotStreamed});
  }
  const Key key = normalize_key(password);
  auto whole = check_container_end(input, key);
  if (!whole) return std::unexpected(std::move(whole.error()));
  if (!*whole) return std::unexpected(StepError{Step::read, io_fault(EIO)});
  return {};
}

}  // namespace sealdrop
