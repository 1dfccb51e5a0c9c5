/*
 * Implements Args, a typed reader over a command's JSON payload. Each getter goes through find,
 * which fails when the payload is not an object or lacks the key. It then checks the value's type
 * and range and returns the value or a Coded error from error. boolean and choice take a
 * non-object payload, an absent key or null as their default, so the required keys report the
 * problem. password copies the string into a Password and wipes the text inside the payload, which
 * is why it alone is not const.
 */
#include "commands/args.hpp"

namespace sealdrop {
namespace {

// The value's kind as the reasons of type errors name it.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    // Booleans and numbers show their value: 5 gives "integer `5`".
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      // The string is dumped with its quotes, invalid UTF-8 replaced, so the dump does not throw
      // on broken bytes.
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "byte array";
  }
}

// The parameters of a value that is not what the key takes.
std::vector<Param> found_and_expected(const Json& value, std::string_view expected) {
  return {{"found", describe(value)}, {"expected", std::string(expected)}};
}

}  // namespace

Coded Args::invalid_type(std::string_view key, const Json& value, std::string_view expected) const {
  return error(Code::args_invalid_type, key, found_and_expected(value, expected));
}

Coded Args::error(Code code, std::string_view key, std::vector<Param> more) const {
  // The key and the command always come first, in that order; the caller's parameters follow.
  std::vector<Param> params{{"key", std::string(key)}, {"command", std::string(command_)}};
  for (Param& param : more) params.push_back(std::move(param));
  return {code, std::move(params)};
}

std::expected<Json*, Coded> Args::find(std::string_view key) const {
  // A non-object payload reports args_bytes_payload for whichever required key is read first.
  if (!args_.is_object()) return std::unexpected(error(Code::args_bytes_payload, key));
  const auto found = args_.find(std::string(key));
  if (found == args_.end()) return std::unexpected(error(Code::args_missing_key, key));
  // A pointer into the payload: the method's const covers the reference, not the Json it names, so
  // password can wipe through it.
  return &*found;
}

std::expected<std::string, Coded> Args::string(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!(*value)->is_string()) return std::unexpected(invalid_type(key, **value, "a string"));
  return (*value)->get_ref<const std::string&>();
}

std::expected<std::string, Coded> Args::path(std::string_view key) const {
  auto text = string(key);
  // Runs only once string succeeded; its error passes through unchanged. The text is wrapped in
  // Json again so describe shows it quoted.
  if (text && text->find('\0') != std::string::npos) {
    return std::unexpected(error(Code::args_invalid_value, key,
                                 found_and_expected(Json(*text), "a path without NUL characters")));
  }
  return text;
}

std::expected<std::vector<std::string>, Coded> Args::string_list(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::unexpected(std::move(value.error()));
  const Json& list = **value;
  if (!list.is_array()) return std::unexpected(invalid_type(key, list, "a sequence"));
  std::vector<std::string> strings;
  strings.reserve(list.size());
  for (const Json& item : list) {
    // One wrong item fails the whole list, and the item's kind is reported, not the list's.
    if (!item.is_string()) return std::unexpected(invalid_type(key, item, "a string"));
    strings.push_back(item.get_ref<const std::string&>());
  }
  return strings;
}

std::expected<Bytes, Coded> Args::bytes(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::unexpected(std::move(value.error()));
  const Json& list = **value;
  if (!list.is_array()) return std::unexpected(invalid_type(key, list, "a sequence"));
  Bytes bytes;
  bytes.reserve(list.size());
  for (const Json& item : list) {
    if (!item.is_number_integer()) return std::unexpected(invalid_type(key, item, "u8"));
    // An integer may be stored signed or unsigned, so each form is checked. -1 and 256 are invalid
    // values, and 3.0 is an invalid type.
    const bool in_range = item.is_number_unsigned()
                              ? item.get<std::uint64_t>() <= 255
                              : item.get<std::int64_t>() >= 0 && item.get<std::int64_t>() <= 255;
    if (!in_range) {
      return std::unexpected(error(Code::args_invalid_value, key, found_and_expected(item, "u8")));
    }
    // The range check makes this cast exact.
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return bytes;
}

std::expected<Password, Coded> Args::password(std::string_view key) {
  auto value = find(key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!(*value)->is_string()) return std::unexpected(invalid_type(key, **value, "a string"));
  auto& text = (*value)->get_ref<std::string&>();
  // The copy into locked pages comes first; the payload's own string is wiped only after it.
  Password password(text);
  secure_wipe(text);
  return password;
}

std::expected<std::uint64_t, Coded> Args::unsigned_integer(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::unexpected(std::move(value.error()));
  const Json& number = **value;
  // An unsigned value is taken as it is. A signed one is taken only if non-negative: -5 is an
  // invalid value, while 1.5 or "7" is an invalid type.
  if (number.is_number_unsigned()) return number.get<std::uint64_t>();
  if (number.is_number_integer()) {
    if (number.get<std::int64_t>() >= 0) return number.get<std::uint64_t>();
    return std::unexpected(error(Code::args_invalid_value, key, found_and_expected(number, "u64")));
  }
  return std::unexpected(invalid_type(key, number, "u64"));
}

std::expected<bool, Coded> Args::boolean(std::string_view key, bool otherwise) const {
  if (!args_.is_object()) return otherwise;  // a bytes payload: the other keys report it
  const auto found = args_.find(std::string(key));
  // null means the same as an absent key.
  if (found == args_.end() || found->is_null()) return otherwise;
  if (!found->is_boolean()) return std::unexpected(invalid_type(key, *found, "a boolean"));
  return found->get<bool>();
}

std::expected<std::size_t, Coded> Args::choice(std::string_view key,
                                               std::span<const std::string_view> choices) const {
  if (!args_.is_object()) return 0;  // a bytes payload: the mismatch is reported by the other keys
  const auto found = args_.find(std::string(key));
  if (found == args_.end() || found->is_null()) return 0;
  if (!found->is_string()) return std::unexpected(invalid_type(key, *found, "a string"));
  const auto& text = found->get_ref<const std::string&>();
  // The match is exact and case-sensitive. With choices {"a", "b"}, "b" gives 1, and "B" gives
  // args_unknown_variant listing both.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (text == choices[i]) return i;
  }
  std::vector<std::string> names(choices.begin(), choices.end());
  return std::unexpected(
      error(Code::args_unknown_variant, key, {{"value", text}, {"expected", std::move(names)}}));
}

}  // namespace sealdrop
