// What the file jobs report: the answers of the file commands and the payload
// of the progress events. Each record turns into a JSON object whose keys are
// its field names in declaration order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/invocation.hpp"

namespace sealdrop {

struct ProgressPayload {
  std::uint64_t current = 0;
  std::uint64_t total = 0;
  std::string file_name;
  std::string status;
};

struct FileResult {
  std::string input_path;
  std::string output_path;
  bool success = false;
  std::string message;
  bool skipped = false;  // left out because its name was taken; never a success
};

struct BatchResult {
  std::uint64_t success_count = 0;
  std::uint64_t fail_count = 0;  // skipped rows not included
  std::uint64_t skip_count = 0;
  std::vector<FileResult> results;

  void add(FileResult result);  // keeps the counters in step with `results`
  // Turns the success in row `index` into a failure, counters included.
  void fail(std::size_t index, std::string output_path, std::string message);
};

struct DecryptResult {
  std::string message;
  std::string file_type;
};

void to_json(Json& json, const ProgressPayload& payload);
void to_json(Json& json, const FileResult& result);
void to_json(Json& json, const BatchResult& result);
void to_json(Json& json, const DecryptResult& result);

}  // namespace sealdrop
