/*
 * Builds the rows of a batch's answer and their JSON. The FileResult factories set the success and
 * skipped flags and derive the message from a Coded outcome. BatchResult keeps its three counters
 * matching its rows. The rvalue to_json overloads move texts out, so a large batch is not held
 * twice.
 */
#include "services/records.hpp"

#include <cstddef>
#include <type_traits>
#include <utility>

#include "bridge/coded_json.hpp"

namespace sealdrop {

FileResult FileResult::succeeded(std::string input, std::string output, Coded outcome) {
  std::string message = text(outcome);
  // The aggregate order is input, output, success, message, skipped, step, outcome, relative_path.
  // The message is taken before outcome is moved.
  return {std::move(input), std::move(output),  true, std::move(message), false,
          std::nullopt,     std::move(outcome), {}};
}

FileResult FileResult::skipped_as_taken(std::string input, std::string output) {
  // A skipped row keeps its output path, the name that was taken.
  const Coded outcome(Code::skipped_exists);
  return {std::move(input), std::move(output), false, text(outcome), true,
          std::nullopt,     outcome,           {}};
}

FileResult FileResult::passed_over(std::string input, Coded outcome) {
  std::string message = text(outcome);
  // This row has no output path. passed_over marks its row skipped and refused does not, so add
  // counts the first in skip_count and the second in fail_count.
  return {std::move(input),   {}, false, std::move(message), true, std::nullopt,
          std::move(outcome), {}};
}

FileResult FileResult::refused(std::string input, Coded outcome) {
  std::string message = text(outcome);
  return {std::move(input),   {}, false, std::move(message), false, std::nullopt,
          std::move(outcome), {}};
}

FileResult FileResult::failed(std::string input, std::string output, const StepError& error,
                              Direction direction) {
  // The step is stored as told_step gives it for the direction, and batch_message builds the text
  // from the same error.
  return {std::move(input),
          std::move(output),
          false,
          batch_message(error, direction),
          false,
          told_step(error.step, direction),
          error.cause,
          {}};
}

void BatchResult::add(FileResult result) {
  // Success is checked before skipped when picking the counter. No factory sets both.
  ++(result.success ? success_count : result.skipped ? skip_count : fail_count);
  results.push_back(std::move(result));
}

void BatchResult::fail(std::size_t index, std::string output_path, const StepError& error,
                       Direction direction) {
  FileResult& result = results.at(index);
  // A row that has already failed keeps its counters. Only a success or a skip moves one count
  // over to fail_count.
  if (result.success) {
    --success_count;
    ++fail_count;
  } else if (result.skipped) {
    --skip_count;
    ++fail_count;
  }
  // relative_path is saved first, because the failed factory builds a row without one.
  std::string relative_path = std::move(result.relative_path);
  result =
      FileResult::failed(std::move(result.input_path), std::move(output_path), error, direction);
  result.relative_path = std::move(relative_path);
}

void to_json(Json& json, const ProgressPayload& payload) {
  json = Json::object();
  json["current"] = payload.current;
  json["total"] = payload.total;
  json["file_name"] = payload.file_name;
  json["status"] = payload.status;
}

namespace {

// A row's keys: its own five, the code's three (step, code, params) and its relative path.
constexpr std::size_t kRowKeys = 9;

// FileResult, copied from or moved from.
template <typename Row>
void row_to_json(Json& json, Row&& result) {
  json = Json::object();
  // Room for every key at once: a row grown key by key holds nearly twice what
  // it needs, and the answer of a whole tree has one row per file.
  json.get_ref<Json::object_t&>().reserve(kRowKeys);
  // std::forward on each field moves only that member out of an rvalue row. The booleans and
  // optionals read afterwards are still intact.
  json["input_path"] = std::forward<Row>(result).input_path;
  json["output_path"] = std::forward<Row>(result).output_path;
  json["success"] = result.success;
  json["message"] = std::forward<Row>(result).message;
  json["skipped"] = result.skipped;
  if (result.outcome) {
    Json coded = coded_json(result.step, *result.outcome);
    // The coded keys are merged into the row itself rather than nested, so step, code and params
    // sit beside input_path.
    for (auto& [key, value] : coded.items()) json[key] = std::move(value);
  }
  if (!result.relative_path.empty()) {
    json["relative_path"] = std::forward<Row>(result).relative_path;
  }
}

template <typename Batch>
void batch_to_json(Json& json, Batch&& result) {
  json = Json::object();
  json["success_count"] = result.success_count;
  json["fail_count"] = result.fail_count;
  json["skip_count"] = result.skip_count;
  json["left_alone_count"] = result.left_alone_count;
  Json& rows = json["results"] = Json::array();
  rows.get_ref<Json::array_t&>().reserve(result.results.size());
  for (auto& item : result.results) {
    // For a const batch each row is copied. Otherwise each row is moved, leaving emptied rows that
    // the rvalue to_json then frees.
    if constexpr (std::is_const_v<std::remove_reference_t<Batch>>) {
      rows.push_back(Json(item));
    } else {
      rows.push_back(Json(std::move(item)));
    }
  }
}

}  // namespace

void to_json(Json& json, const FileResult& result) {
  row_to_json(json, result);
}

void to_json(Json& json, FileResult&& result) {
  row_to_json(json, std::move(result));
}

void to_json(Json& json, const BatchResult& result) {
  batch_to_json(json, result);
}

void to_json(Json& json, BatchResult&& result) {
  batch_to_json(json, std::move(result));
  result.results = {};  // the rows live on in the JSON alone
}

void to_json(Json& json, const DecryptResult& result) {
  json = Json::object();
  json["message"] = result.message;
  json["file_type"] = result.file_type;
}

}  // namespace sealdrop
