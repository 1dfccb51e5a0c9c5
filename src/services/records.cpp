#include "services/records.hpp"

#include <utility>

namespace sealdrop {

void BatchResult::add(FileResult result) {
  ++(result.success ? success_count : result.skipped ? skip_count : fail_count);
  results.push_back(std::move(result));
}

void BatchResult::fail(std::size_t index, std::string output_path, std::string message) {
  FileResult& result = results.at(index);
  if (result.success) {
    --success_count;
    ++fail_count;
  } else if (result.skipped) {
    --skip_count;
    ++fail_count;
  }
  result.skipped = false;
  result.success = false;
  result.output_path = std::move(output_path);
  result.message = std::move(message);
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
}

void to_json(Json& json, const BatchResult& result) {
  json = Json::object();
  json["success_count"] = result.success_count;
  json["fail_count"] = result.fail_count;
  json["skip_count"] = result.skip_count;
  json["results"] = Json::array();
  for (const auto& item : result.results) json["results"].push_back(item);
}

void to_json(Json& json, const DecryptResult& result) {
  json = Json::object();
  json["message"] = result.message;
  json["file_type"] = result.file_type;
}

}  // namespace sealdrop
