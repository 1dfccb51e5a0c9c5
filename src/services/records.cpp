#include "services/records.hpp"

#include <utility>

#include "bridge/coded_json.hpp"

namespace sealdrop {

FileResult FileResult::succeeded(std::string input, std::string output, Coded outcome) {
  std::string message = text(outcome);
  return {std::move(input), std::move(output),  true, std::move(message), false,
          std::nullopt,     std::move(outcome), {}};
}

FileResult FileResult::skipped_as_taken(std::string input, std::string output) {
  const Coded outcome(Code::skipped_exists);
  return {std::move(input), std::move(output), false, text(outcome), true,
          std::nullopt,     outcome,           {}};
}

FileResult FileResult::passed_over(std::string input, Coded outcome) {
  std::string message = text(outcome);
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
  ++(result.success ? success_count : result.skipped ? skip_count : fail_count);
  results.push_back(std::move(result));
}

void BatchResult::fail(std::size_t index, std::string output_path, const StepError& error,
                       Direction direction) {
  FileResult& result = results.at(index);
  if (result.success) {
    --success_count;
    ++fail_count;
  } else if (result.skipped) {
    --skip_count;
    ++fail_count;
  }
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

void to_json(Json& json, const FileResult& result) {
  json = Json::object();
  json["input_path"] = result.input_path;
  json["output_path"] = result.output_path;
  json["success"] = result.success;
  json["message"] = result.message;
  json["skipped"] = result.skipped;
  if (result.outcome) json.update(coded_json(result.step, *result.outcome));
  if (!result.relative_path.empty()) json["relative_path"] = result.relative_path;
}

void to_json(Json& json, const BatchResult& result) {
  json = Json::object();
  json["success_count"] = result.success_count;
  json["fail_count"] = result.fail_count;
  json["skip_count"] = result.skip_count;
  json["left_alone_count"] = result.left_alone_count;
  json["results"] = Json::array();
  for (const auto& item : result.results) json["results"].push_back(item);
}

void to_json(Json& json, const DecryptResult& result) {
  json = Json::object();
  json["message"] = result.message;
  json["file_type"] = result.file_type;
}

}  // namespace sealdrop
