// sealdrop-ipc: the command router without a window, for tests and benchmarks.
//
// Reads one call per line on standard input:
//   {"id": 1, "cmd": "batch_encrypt_files", "args": {...}}
// and writes one JSON line per event and per answer, as they happen:
//   {"event": "encrypt-progress", "payload": {...}}
//   {"id": 1, "ok": ...}   or   {"id": 1, "err": ...}
// A rejection the commands made from a code also carries it, after "err":
//   {"id": 1, "err": "...", "error": {"step": null, "code": "args_missing_key", "params": {...}}}
// A line that is not one such object (including one nested deeper than 64 levels) is
// answered {"id": null, "err": "invalid request: …"}.
// Exits 0 at the end of input once every call has been answered.
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/call.hpp"
#include "bridge/invocation.hpp"
#include "bridge/line_reader.hpp"
#include "lib/command_router.hpp"
#include "utils/bytes.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop {
namespace {

// The serializer's text straight into standard output's buffer. The answer of
// a batch over a whole tree runs to tens of megabytes, which a string would
// hold nearly twice over while it grows.
class StdoutText final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  void write_character(char c) override { std::putc(c, stdout); }
  void write_characters(const char* text, std::size_t length) override {
    std::fwrite(text, 1, length, stdout);
  }
};

// Whole lines only, from any thread.
class LineWriter {
 public:
  void write(const Json& value) {
    std::lock_guard lock(mutex_);
    nlohmann::detail::serializer<Json> text(std::make_shared<StdoutText>(), ' ',
                                            Json::error_handler_t::replace);
    text.dump(value, false, false, 0);
    std::putc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

class PrintingWindow final : public EventSink {
 public:
  explicit PrintingWindow(LineWriter& out) : out_(out) {}
  void emit(std::string_view event, const Json& payload) override {
    Json line = Json::object();
    line["event"] = event;
    line["payload"] = payload;
    out_.write(line);
  }

 private:
  LineWriter& out_;
};

// Counts the calls that have not been answered yet.
class OpenCalls {
 public:
  void opened() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void answered() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) all_answered_.notify_all();
  }
  void wait_for_all() {
    std::unique_lock lock(mutex_);
    all_answered_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_answered_;
  std::size_t count_ = 0;
};

Json answer_line(const Json& id, bool ok, Json value, Json error = nullptr) {
  Json line = Json::object();
  line["id"] = id;
  line[ok ? "ok" : "err"] = std::move(value);
  if (!error.is_null()) line["error"] = std::move(error);
  return line;
}

int run() {
  LineWriter out;
  OpenCalls open_calls;
  const auto window = std::make_shared<PrintingWindow>(out);
  CommandRouter router;

  // A line may hold a password: the reader and the parser leave no copy of it, and the line
  // itself and the stack below are wiped once it is parsed, before any answer goes out.
  LineReader input(STDIN_FILENO);
  std::string line;
  while (input.next(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto call = decode_call(line);
    secure_wipe(line);
    scrub_password_traces();
    if (!call) {
      out.write(
          answer_line(nullptr, false, "invalid request: expected {\"id\", \"cmd\", \"args\"}"));
      continue;
    }
    const Json id = call->id;

    open_calls.opened();
    Invocation invocation = std::move(*call).invocation(
        window, Responder([id, &out, &open_calls](bool ok, Json value, Json error) {
          out.write(answer_line(id, ok, std::move(value), std::move(error)));
          open_calls.answered();
        }));
    if (!router.handle(invocation)) reject_unknown_command(invocation);
  }
  open_calls.wait_for_all();
  return 0;
}

}  // namespace
}  // namespace sealdrop

int main() {
  return sealdrop::run();
}
