/*
 * Turns a Coded value into the words the user reads and into the stable names that records and
 * test output use. Parameters are looked up by name in the Coded's list, and a missing or
 * differently typed one reads as an empty text, zero or an empty list, so rendering never fails on
 * a malformed Coded. text picks each code's words with a switch and fills in parameters through
 * the helpers in the anonymous namespace. step_text then puts a step's prefix before those words
 * unless they already begin with it.
 */
#include "utils/catalog.hpp"

#include <algorithm>
#include <string_view>

namespace sealdrop {
namespace {

// Static empties let text_param and list_param return a view or reference that stays valid when
// the parameter is missing.
const std::string kNone;
const std::vector<std::string> kNoList;

// Linear search over the parameters; with duplicate names the first one wins.
const Param* find(const Coded& coded, std::string_view name) {
  const auto found = std::find_if(coded.params.begin(), coded.params.end(),
                                  [&](const Param& param) { return param.name == name; });
  return found == coded.params.end() ? nullptr : &*found;
}

// The first parameter of each code that takes one text.
std::string_view text_param_name(Code code) {
  // with_text stores its one text under this name, so each case must match the name text() reads
  // for that code: decrypted reads "type", the two *_to codes read "path", and kdf_failed,
  // kdf_failed_reading and internal read "detail".
  switch (code) {
    case Code::decrypted: return "type";
    case Code::encrypted_to:
    case Code::decrypted_to: return "path";
    default: return "detail";
  }
}

// The head every argument error starts with.
std::string args_prefix(const Coded& coded) {
  // Absent key and command read as empty, giving "invalid args `` for command ``: ".
  std::string text = "invalid args `";
  text.append(coded.text_param("key"))
      .append("` for command `")
      .append(coded.text_param("command"))
      .append("`: ");
  return text;
}

// "`a`, `b` or `c`"
std::string choices(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Separator before every name but the first: ", " between names and " or " before the last.
    // ["a","b","c"] gives "`a`, `b` or `c`", one name gives "`a`", and an empty list gives an
    // empty text.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text.append("`").append(names[i]).append("`");
  }
  return text;
}

std::string os_text(const Coded& coded) {
  std::string text(coded.text_param("os_text"));
  // With os_text "No such file" and errno 2 this yields "No such file (os error 2)"; an absent
  // errno prints 0.
  text.append(" (os error ").append(std::to_string(coded.number_param("errno"))).append(")");
  return text;
}

}  // namespace

std::string_view Coded::text_param(std::string_view name) const {
  const Param* param = find(*this, name);
  // An absent name and a value held as a number or list both give the empty text.
  if (param == nullptr) return kNone;
  const auto* text = std::get_if<std::string>(&param->value);
  return text == nullptr ? std::string_view(kNone) : std::string_view(*text);
}

std::int64_t Coded::number_param(std::string_view name) const {
  const Param* param = find(*this, name);
  // Absent, or held as text or list, reads as 0.
  if (param == nullptr) return 0;
  const auto* number = std::get_if<std::int64_t>(&param->value);
  return number == nullptr ? 0 : *number;
}

const std::vector<std::string>& Coded::list_param(std::string_view name) const {
  const Param* param = find(*this, name);
  if (param == nullptr) return kNoList;
  const auto* list = std::get_if<std::vector<std::string>>(&param->value);
  return list == nullptr ? kNoList : *list;
}

Fault os_fault(int error_code, std::string os_text) {
  // The errno is widened to int64 so it lands in ParamValue's number alternative, where
  // number_param finds it.
  return {Code::os_error, {{"errno", std::int64_t{error_code}}, {"os_text", std::move(os_text)}}};
}

Coded with_text(Code code, std::string text) {
  // The parameter name comes from text_param_name, so with_text(Code::decrypted, "png") stores a
  // "type" parameter that text() then shows.
  return {code, {{text_param_name(code), std::move(text)}}};
}

std::string_view code_name(Code code) {
  // Every enumerator has a case; the return after the switch is reached only by a value outside
  // the enum.
  switch (code) {
    case Code::os_error: return "os_error";
    case Code::out_of_memory: return "out_of_memory";
    case Code::invalid_path: return "invalid_path";
    case Code::not_regular_file: return "not_regular_file";
    case Code::same_as_input: return "same_as_input";
    case Code::changed_while_read: return "changed_while_read";
    case Code::name_taken: return "name_taken";
    case Code::data_too_short: return "data_too_short";
    case Code::invalid_length: return "invalid_length";
    case Code::empty_data: return "empty_data";
    case Code::wrong_key: return "wrong_key";
    case Code::random_unavailable: return "random_unavailable";
    case Code::header_rejected: return "header_rejected";
    case Code::params_above_ceiling: return "params_above_ceiling";
    case Code::corrupt: return "corrupt";
    case Code::truncated: return "truncated";
    case Code::trailing_data: return "trailing_data";
    case Code::unstorable_name: return "unstorable_name";
    case Code::bad_kdf_params: return "bad_kdf_params";
    case Code::too_large: return "too_large";
    case Code::kdf_failed: return "kdf_failed";
    case Code::kdf_failed_reading: return "kdf_failed_reading";
    case Code::strong_not_streamed: return "strong_not_streamed";
    case Code::stopped: return "stopped";
    case Code::internal: return "internal";
    case Code::encrypted: return "encrypted";
    case Code::decrypted: return "decrypted";
    case Code::decrypted_stream: return "decrypted_stream";
    case Code::skipped_exists: return "skipped_exists";
    case Code::cancelled: return "cancelled";
    case Code::encrypted_to: return "encrypted_to";
    case Code::decrypted_to: return "decrypted_to";
    case Code::preparing: return "preparing";
    case Code::complete: return "complete";
    case Code::args_bytes_payload: return "args_bytes_payload";
    case Code::args_missing_key: return "args_missing_key";
    case Code::args_invalid_type: return "args_invalid_type";
    case Code::args_invalid_value: return "args_invalid_value";
    case Code::args_unknown_variant: return "args_unknown_variant";
    case Code::no_waiting_question: return "no_waiting_question";
    case Code::skipped_link: return "skipped_link";
    case Code::skipped_not_regular: return "skipped_not_regular";
    case Code::name_not_utf8: return "name_not_utf8";
    case Code::output_inside_selection: return "output_inside_selection";
  }
  return "internal";
}

bool operator==(const Coded& coded, std::string_view words) {
  // Compares the whole rendered text, so parameters count: two Coded values with the same code but
  // different paths are unequal here.
  return text(coded) == words;
}

std::ostream& operator<<(std::ostream& out, Code code) {
  return out << code_name(code);
}

std::ostream& operator<<(std::ostream& out, const Coded& coded) {
  // Prints the stable name, a colon, then the rendered words.
  return out << code_name(coded.code) << ": " << text(coded);
}

std::string_view step_name(StepName step) {
  switch (step) {
    case StepName::open: return "open";
    case StepName::read: return "read";
    case StepName::encrypt: return "encrypt";
    case StepName::decrypt: return "decrypt";
    case StepName::write: return "write";
  }
  // Fallback for a StepName value outside the enum.
  return "write";
}

std::string_view step_prefix(StepName step) {
  switch (step) {
    case StepName::open: return "打开文件失败: ";
    case StepName::read: return "读取文件失败: ";
    case StepName::encrypt: return "加密失败: ";
    case StepName::decrypt: return "解密失败: ";
    case StepName::write: return "写入文件失败: ";
  }
  // An out-of-range step gives an empty prefix, which step_text never adds.
  return {};
}

std::string text(const Coded& coded) {
  // A lambda, so the detail is looked up only by the codes that use it.
  const auto detail = [&] { return std::string(coded.text_param("detail")); };
  switch (coded.code) {
    // Codes with parameters build their text from them; a missing parameter leaves an empty gap
    // rather than failing.
    case Code::os_error: return os_text(coded);
    case Code::out_of_memory: return "out of memory";
    case Code::invalid_path: return "Invalid path";
    case Code::not_regular_file: return "Not a regular file";
    case Code::same_as_input: return "输出文件与输入文件相同";
    case Code::changed_while_read: return "文件在处理过程中被修改";
    case Code::name_taken: return "文件已存在";
    case Code::data_too_short: return "Data too short";
    case Code::invalid_length: return "Invalid ciphertext length";
    case Code::empty_data: return "解密失败: 数据为空";
    case Code::wrong_key: return "解密失败: 密钥错误或数据损坏";
    // Reuses os_text's "(os error N)" form, so this code needs errno and os_text like os_error.
    case Code::random_unavailable: return "无法获取系统随机数: " + os_text(coded);
    case Code::header_rejected: return "解密失败: 密码错误或文件头已损坏";
    case Code::params_above_ceiling: return "解密失败: 参数超出允许范围";
    case Code::corrupt: return "解密失败: 文件已损坏";
    case Code::truncated: return "解密失败: 文件不完整";
    case Code::trailing_data: return "解密失败: 文件末尾有多余数据";
    case Code::unstorable_name: return "原文件名无法保存 (为空、含路径分隔符或不是有效的 UTF-8)";
    case Code::bad_kdf_params: return "密钥派生参数无效";
    case Code::too_large: return "文件过大";
    case Code::kdf_failed: return "密钥派生失败: " + detail();
    case Code::kdf_failed_reading: return "解密失败: 密钥派生失败: " + detail();
    case Code::strong_not_streamed: return "强加密的文件只能解密到文件夹";
    case Code::stopped: return "stopped";
    // internal has no words of its own: its whole text is the detail, empty when none was given.
    case Code::internal: return detail();
    case Code::encrypted: return "加密成功";
    case Code::decrypted: return "解密成功 (" + std::string(coded.text_param("type")) + " 文件)";
    case Code::decrypted_stream: return "解密成功";
    case Code::skipped_exists: return "已跳过: 文件已存在";
    case Code::cancelled: return "已取消";
    case Code::encrypted_to: return "加密成功: " + std::string(coded.text_param("path"));
    case Code::decrypted_to: return "解密成功: " + std::string(coded.text_param("path"));
    case Code::preparing: return "准备中...";
    case Code::complete: return "完成";
    // Command and key appear twice: between backticks in the prefix and again bare in the
    // sentence.
    case Code::args_bytes_payload: {
      const std::string command(coded.text_param("command"));
      const std::string key(coded.text_param("key"));
      return args_prefix(coded) + "command " + command + " expected a value for key " + key +
             " but the IPC call used a bytes payload";
    }
    case Code::args_missing_key:
      return args_prefix(coded) + "command " + std::string(coded.text_param("command")) +
             " missing required key " + std::string(coded.text_param("key"));
    case Code::args_invalid_type:
      return args_prefix(coded) + "invalid type: " + std::string(coded.text_param("found")) +
             ", expected " + std::string(coded.text_param("expected"));
    case Code::args_invalid_value:
      return args_prefix(coded) + "invalid value: " + std::string(coded.text_param("found")) +
             ", expected " + std::string(coded.text_param("expected"));
    case Code::args_unknown_variant:
      return args_prefix(coded) + "unknown variant `" + std::string(coded.text_param("value")) +
             "`, expected " + choices(coded.list_param("expected"));
    case Code::no_waiting_question:
      // id is numeric; when absent it prints 0.
      return "no question " + std::to_string(coded.number_param("id")) +
             " about an existing file is waiting for an answer";
    case Code::skipped_link: return "已跳过: 符号链接";
    case Code::skipped_not_regular: return "已跳过: 不是普通文件";
    case Code::name_not_utf8: return "文件名不是有效的 UTF-8 编码";
    case Code::output_inside_selection: return "输出文件夹不能位于所选文件夹之内";
  }
  // Reached only for a value outside the enum, which then shows its detail.
  return detail();
}

std::string step_text(StepName step, const Coded& cause) {
  const std::string_view prefix = step_prefix(step);
  // The cipher texts for empty_data, wrong_key, header_rejected and kdf_failed_reading begin with
  // the same words as the decrypt prefix, so step_text(decrypt, wrong_key) returns wrong_key's
  // text unchanged while step_text(read, wrong_key) puts the read prefix before it.
  std::string said = text(cause);
  // An empty prefix also matches, returning the cause's text alone.
  if (said.starts_with(prefix)) return said;
  std::string message(prefix);
  message += said;
  return message;
}

}  // namespace sealdrop
