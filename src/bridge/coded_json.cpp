/*
 * Builds the JSON object with "step", "code" and "params" for a Coded value; "step" is null when
 * none is given.
 */
#include "bridge/coded_json.hpp"

#include <string>
#include <variant>

namespace sealdrop {

using Json = nlohmann::ordered_json;

Json params_json(const Coded& coded) {
  Json params = Json::object();
  for (const Param& param : coded.params) {
    // A param whose name is already present overwrites the earlier value and keeps that value's
    // place in the ordered object.
    params[std::string(param.name)] =
        std::visit([](const auto& held) { return Json(held); }, param.value);
  }
  return params;
}

Json coded_json(std::optional<StepName> step, const Coded& coded) {
  Json json = Json::object();
  json["step"] = step ? Json(std::string(step_name(*step))) : Json(nullptr);
  json["code"] = std::string(code_name(coded.code));
  json["params"] = params_json(coded);
  return json;
}

}  // namespace sealdrop
