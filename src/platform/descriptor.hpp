// Plain descriptors: the standard streams, pipes, terminals and files the
// caller opened or was handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/unique_fd.hpp"

namespace sealdrop::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Opens `path` for reading, never as the controlling terminal. `nonblocking`:
// the open itself does not wait for the writer of a FIFO.
Result<UniqueFd> open_for_reading(const std::string& path, bool nonblocking);
// A second descriptor for what `fd` refers to, sharing its position: closing it
// leaves `fd` open.
Result<UniqueFd> duplicate(int fd);
// The process's terminal (/dev/tty), for reading and writing.
Result<UniqueFd> open_terminal();

// Whether `fd` has input within `timeout_ms`: true when it has (or when the
// read would fail at once), false when the time ran out. A signal that cuts
// the wait short fails it with EINTR.
Result<bool> wait_readable(int fd, int timeout_ms);
// One read of up to buffer.size() bytes; 0 at the end. EINTR and EAGAIN are
// the caller's to retry.
Result<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer);
// One positioned read of up to buffer.size() bytes at `offset`.
Result<std::size_t> read_some_at(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer);
// All of `bytes`, going on after a signal interrupts the write. A descriptor
// that takes nothing fails with EIO.
Result<void> write_all(int fd, std::span<const std::uint8_t> bytes);

bool is_terminal(int fd);
// The width of the terminal at `fd`, in columns; none when it is no terminal.
std::optional<unsigned> terminal_columns(int fd);

// A standard descriptor that was closed is taken by one that refuses its use
// (reading a write-only /dev/null, writing a read-only one), so that no file
// the process opens later lands on it.
void occupy_closed_standard_descriptors();

}  // namespace sealdrop::platform
