// What the file jobs report: the answers of the file commands and the payload
// of the progress events. Each record turns into a JSON object whose keys are
// its field names in declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/invocation.hpp"
#include "services/direction.hpp"
#include "services/step_error.hpp"
#include "utils/catalog.hpp"
#include "utils/codes.hpp"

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
  // What `message` was made from: the step a failed file ended at (none for the
  // others) and the code with its parameters. Rows the jobs make always carry
  // them; the JSON adds them only then.
  std::optional<StepName> step = std::nullopt;
  std::optional<Coded> outcome = std::nullopt;
  // The path the user is shown: relative to the selected folder's parent
  // ("照片/a/b.jpg"), or the file name of a file given by itself. The rows
  // of a batch always have one; the JSON adds it only then.
  std::string relative_path = {};

  // A file done: `outcome` is encrypted or decrypted.
  static FileResult succeeded(std::string input, std::string output, Coded outcome);
  // A file left out because its name was taken.
  static FileResult skipped_as_taken(std::string input, std::string output);
  // Something in a folder the batch does not follow (a link, a FIFO ...): `outcome` says what.
  static FileResult passed_over(std::string input, Coded outcome);
  // A file the batch refuses before any step (a name it cannot show whole).
  static FileResult refused(std::string input, Coded outcome);
  // A file that failed at `error`'s step, or was cancelled.
  static FileResult failed(std::string input, std::string output, const StepError& error,
                           Direction direction);
};

struct BatchResult {
  std::uint64_t success_count = 0;
  std::uint64_t fail_count = 0;  // skipped rows not included
  std::uint64_t skip_count = 0;
  std::uint64_t left_alone_count = 0;  // files in folders a decryption did not take, not listed
  std::vector<FileResult> results;

  void add(FileResult result);  // keeps the counters in step with `results`
  // Turns the success in row `index` into a failure, counters included; its
  // relative path stays.
  void fail(std::size_t index, std::string output_path, const StepError& error,
            Direction direction);
};

struct DecryptResult {
  std::string message;
  std::string file_type;
};

void to_json(Json& json, const ProgressPayload& payload);
void to_json(Json& json, const FileResult& result);
void to_json(Json& json, const BatchResult& result);
// As the above, moving the texts into the JSON; a batch's rows are freed.
void to_json(Json& json, FileResult&& result);
void to_json(Json& json, BatchResult&& result);
void to_json(Json& json, const DecryptResult& result);

}  // namespace sealdrop
