// Temporary folders, files and recorded calls for the file-job tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "lib/command_router.hpp"
#include "bridge/invocation.hpp"
#include "utils/aes_core.hpp"

namespace sealdrop::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "sealdrop-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline void write_file(const std::string& path, ByteView content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Names in a folder, sorted; shows stray temporary files too.
inline std::vector<std::string> list_dir(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A JPEG-looking plaintext of `size` bytes.
inline Bytes jpeg_content(std::size_t size = 1000) {
  Bytes content(size);
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::uint8_t magic[] = {0xFF, 0xD8, 0xFF, 0xE0};
  std::copy_n(std::begin(magic), std::min(content.size(), std::size(magic)), content.begin());
  return content;
}

inline Bytes container_of(ByteView plaintext, std::string_view password) {
  return encrypt_data(plaintext, normalize_key(password)).value();
}

struct Event {
  std::string name;
  Json payload;
};

class RecordingWindow : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The "…-progress" events alone, without the byte counts that come between them.
  std::vector<Event> progress_events() const {
    std::vector<Event> found;
    for (Event& event : events()) {
      if (event.name.ends_with("-progress")) found.push_back(std::move(event));
    }
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

struct Answer {
  bool ok = false;
  Json value;
};

// An invocation whose answer can be awaited.
struct Call {
  std::future<Answer> answer;  // before `invocation`, which sets it up
  Invocation invocation;

  Call(std::string command, Json args,
       std::shared_ptr<EventSink> window = std::make_shared<RecordingWindow>())
      : invocation{std::move(command), std::move(args), std::move(window), make_responder()} {}

  Answer wait() {
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      throw std::runtime_error("no answer within 60 s");
    }
    return answer.get();
  }

 private:
  Responder make_responder() {
    auto promise = std::make_shared<std::promise<Answer>>();
    answer = promise->get_future();
    return Responder([promise](bool ok, Json value) {
      promise->set_value({ok, std::move(value)});
    });
  }
};

// Hands the call to the router as the shell would and waits for its answer.
inline Answer route(Call& call) {
  CommandRouter router;
  EXPECT_TRUE(router.handle(call.invocation)) << call.invocation.command;
  return call.wait();
}

}  // namespace sealdrop::test
