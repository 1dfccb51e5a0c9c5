// A code with its parameters as the answers carry it, beside the text made from it.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "utils/catalog.hpp"
#include "utils/codes.hpp"

namespace sealdrop {

// {"step": "open" | ... | null, "code": "os_error", "params": {"errno": 2, ...}}
nlohmann::ordered_json coded_json(std::optional<StepName> step, const Coded& coded);

// The parameters alone: {"errno": 2, "os_text": "No such file or directory"}.
nlohmann::ordered_json params_json(const Coded& coded);

}  // namespace sealdrop
