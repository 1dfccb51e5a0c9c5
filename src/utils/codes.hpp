// What the program tells its user, as a stable code and its parameters. The
// words are made from them in one place (catalog.hpp), so that a failure keeps
// its structure until it reaches the edge that shows it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sealdrop {

enum class Code : std::uint8_t {
  // Causes of a failed file.
  os_error,  // errno, os_text
  out_of_memory,
  invalid_path,
  not_regular_file,
  same_as_input,
  changed_while_read,
  name_taken,
  data_too_short,
  invalid_length,
  empty_data,
  wrong_key,
  random_unavailable,  // errno, os_text
  header_rejected,
  params_above_ceiling,
  corrupt,
  truncated,
  trailing_data,
  unstorable_name,
  bad_kdf_params,
  too_large,
  kdf_failed,          // detail
  kdf_failed_reading,  // detail
  strong_not_streamed,
  stopped,
  internal,  // detail
  // How a file ended otherwise.
  encrypted,
  decrypted,  // type
  decrypted_stream,
  skipped_exists,
  cancelled,
  // Answers and progress texts.
  encrypted_to,  // path
  decrypted_to,  // path
  preparing,
  complete,
  // A command's arguments (key, command, and what each names).
  args_bytes_payload,
  args_missing_key,
  args_invalid_type,     // found, expected
  args_invalid_value,    // found, expected
  args_unknown_variant,  // value, expected (a list)
  no_waiting_question,   // id
  // Selections with folders.
  skipped_link,             // a row: a symbolic link in a folder, not followed
  skipped_not_regular,      // a row: a device, FIFO or socket in a folder
  name_not_utf8,            // a row: a name in a folder that is not valid UTF-8
  output_inside_selection,  // a batch refused before any work
};

using ParamValue = std::variant<std::int64_t, std::string, std::vector<std::string>>;

struct Param {
  std::string_view name;  // a literal: the catalog's and the JSON's key
  ParamValue value;
  friend bool operator==(const Param&, const Param&) = default;
};

// A code with its parameters, in the order the catalog documents them.
struct Coded {
  Code code = Code::internal;
  std::vector<Param> params;

  Coded() = default;
  Coded(Code c) : code(c) {}  // NOLINT(google-explicit-constructor): a bare code is a Coded
  Coded(Code c, std::vector<Param> p) : code(c), params(std::move(p)) {}

  // The parameter `name`, or an empty text / zero when it is absent.
  std::string_view text_param(std::string_view name) const;
  std::int64_t number_param(std::string_view name) const;
  const std::vector<std::string>& list_param(std::string_view name) const;

  friend bool operator==(const Coded&, const Coded&) = default;
  friend bool operator==(const Coded& coded, Code code) { return coded.code == code; }
};

// Whether `coded` says `words`: its text, as the catalog makes it, is them.
bool operator==(const Coded& coded, std::string_view words);

// A failure, as the functions that can fail return it.
using Fault = Coded;

// The failure the system reports with `error_code` (an errno value), in its own words.
Fault os_fault(int error_code, std::string os_text);
// A code whose one parameter is a text: kdf_failed's detail, decrypted's type,
// encrypted_to's path ... (the catalog's first parameter of `code`).
Coded with_text(Code code, std::string text);

// The code's stable name, as the records and the docs spell it ("os_error").
std::string_view code_name(Code code);

// For test failure output: the code and its text.
std::ostream& operator<<(std::ostream& out, Code code);
std::ostream& operator<<(std::ostream& out, const Coded& coded);

}  // namespace sealdrop
