/*
 * Decides the command line's language once and turns its Chinese msgids and the core's codes into
 * text. choose_language reads the locale variables, finds the catalog beside the executable and
 * calls use_english, which falls back to use_chinese on any failure. After that, tr, trn,
 * count_text and coded_text all read the shared `current` flag. fill substitutes {name}
 * placeholders, and told_row and row_message rebuild a failed row's words in English only, leaving
 * Chinese rows as recorded.
 */
#include "cli/i18n.hpp"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sealdrop::cli {
namespace {

// Set once at start, before any thread reads it.
Language current = Language::chinese;

// The catalog's own code for the English texts: the folder under the locale folder.
constexpr const char* kCatalogLanguage = "en";

// So "en_US.UTF-8" and plain "en" both mean English, while "C" does not.
bool starts_with_en(std::string_view value) {
  return value.starts_with("en");
}

// The prefix of a failed file's step, as the core writes it before the cause.
const char* step_prefix_msgid(StepName step) {
  // Each listed StepName returns from its case; the return after the switch is reached only for a
  // value none of the cases names.
  switch (step) {
    case StepName::open: return N_("打开文件失败: ");
    case StepName::read: return N_("读取文件失败: ");
    case StepName::encrypt: return N_("加密失败: ");
    case StepName::decrypt: return N_("解密失败: ");
    case StepName::write: return N_("写入文件失败: ");
  }
  return N_("写入文件失败: ");
}

std::string number(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace

Language language_asked(const std::function<const char*(const char*)>& variable) {
  // The first variable with a non-empty value decides even when it is not English: LANGUAGE=fr
  // with LANG=en_US gives Chinese.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(name);
    if (value == nullptr || *value == '\0') continue;
    return starts_with_en(value) ? Language::english : Language::chinese;
  }
  return Language::chinese;
}

std::optional<std::string> catalog_folder(const std::string& program) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(program).parent_path();
  const std::string catalog = std::string(kCatalogLanguage) + "/LC_MESSAGES/" + kTextDomain + ".mo";
  // For a program at /opt/app/bin/prog it tries /opt/app/bin/../share/locale, then
  // /opt/app/bin/locale, and returns the first that holds the English catalog, normalized. A
  // filesystem error counts as not found, since the error_code overload does not throw.
  for (const fs::path& folder : {bin / ".." / "share" / "locale", bin / "locale"}) {
    std::error_code error;
    if (fs::is_regular_file(folder / catalog, error)) return folder.lexically_normal().string();
  }
  return std::nullopt;
}

void choose_language() {
  // Any answer other than English, or any failure below, leaves the Chinese default in place.
  if (language_asked(std::getenv) != Language::english) return;
  std::error_code error;
  // /proc/self/exe gives the running program's real path on Linux; if it cannot be read, the
  // Chinese texts stay.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  if (const auto folder = catalog_folder(program.string())) use_english(*folder);
}

bool use_english(const std::string& folder) {
  // gettext reads no catalog in the C locale, and would otherwise pick one by the user's
  // locale, which may not be generated: C.UTF-8 is always there and keeps the system's
  // texts as they are, and LANGUAGE names the catalog.
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) return false;
  // Any failure from here on puts LC_MESSAGES back to C and current back to Chinese, so the two
  // never disagree.
  if (setenv("LANGUAGE", kCatalogLanguage, 1) != 0 ||
      bindtextdomain(kTextDomain, folder.c_str()) == nullptr ||
      bind_textdomain_codeset(kTextDomain, "UTF-8") == nullptr) {
    use_chinese();
    return false;
  }
  // The empty msgid gives the catalog's header: empty when no catalog was read.
  const char* const header_msgid = "";
  if (*dgettext(kTextDomain, header_msgid) == '\0') {
    use_chinese();
    return false;
  }
  // Set only after the catalog proved readable, so tr never turns to a catalog that was not
  // loaded.
  current = Language::english;
  return true;
}

void use_chinese() {
  std::setlocale(LC_MESSAGES, "C");
  current = Language::chinese;
}

Language language() {
  return current;
}

// In Chinese the msgid is returned as it is; in English, dgettext returns the msgid itself when
// the catalog lacks an entry for it.
const char* tr(const char* msgid) {
  return current == Language::english ? dgettext(kTextDomain, msgid) : msgid;
}

const char* trn(const char* msgid, std::uint64_t count) {
  if (current != Language::english) return msgid;
  // The msgid is passed as both forms: the catalog's plural entry supplies the English singular
  // and plural, and without one the msgid is shown for any count.
  return dngettext(kTextDomain, msgid, msgid, static_cast<unsigned long>(count));
}

std::string fill(std::string_view text, std::initializer_list<Fill> values) {
  std::string filled;
  filled.reserve(text.size());
  while (!text.empty()) {
    const std::size_t open = text.find('{');
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // An unmatched '{', or a '{' with no '}' after it, ends the scan, and the rest of the text is
    // copied unchanged.
    if (close == std::string_view::npos) break;
    filled.append(text.substr(0, open));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const Fill* value = nullptr;
    for (const Fill& candidate : values) {
      // The loop does not stop at the first match, so the last value with a matching name wins.
      if (candidate.first == name) value = &candidate;
    }
    // An unknown name keeps its braces: fill("{x}", {}) gives "{x}".
    filled.append(value != nullptr ? value->second : text.substr(open, close - open + 1));
    text.remove_prefix(close + 1);
  }
  filled.append(text);
  return filled;
}

std::string count_text(std::uint64_t count) {
  return current == Language::english ? grouped_count(count) : std::to_string(count);
}

std::string grouped_count(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes before each digit that has a multiple of three digits after it: 1234567 gives
    // 1,234,567.
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[at]);
  }
  return grouped;
}

std::string coded_text(const Coded& coded) {
  const auto param = [&](std::string_view name) { return coded.text_param(name); };
  // Formatted once here, but used only by the os_error and random_unavailable texts.
  const std::string errno_text = number(coded.number_param("errno"));
  switch (coded.code) {
    // The system's own words stay as the system gives them.
    case Code::os_error:
      return fill(tr("{os_text} (os error {errno})"),
                  {{"os_text", param("os_text")}, {"errno", errno_text}});
    case Code::out_of_memory: return tr("out of memory");
    case Code::invalid_path: return tr("Invalid path");
    case Code::not_regular_file: return tr("Not a regular file");
    case Code::same_as_input: return tr("输出文件与输入文件相同");
    case Code::changed_while_read: return tr("文件在处理过程中被修改");
    case Code::name_taken: return tr("文件已存在");
    case Code::data_too_short: return tr("Data too short");
    case Code::invalid_length: return tr("Invalid ciphertext length");
    case Code::empty_data: return tr("解密失败: 数据为空");
    case Code::wrong_key: return tr("解密失败: 密钥错误或数据损坏");
    case Code::random_unavailable:
      return fill(tr("无法获取系统随机数: {os_text} (os error {errno})"),
                  {{"os_text", param("os_text")}, {"errno", errno_text}});
    case Code::header_rejected: return tr("解密失败: 密码错误或文件头已损坏");
    case Code::params_above_ceiling: return tr("解密失败: 参数超出允许范围");
    case Code::corrupt: return tr("解密失败: 文件已损坏");
    case Code::truncated: return tr("解密失败: 文件不完整");
    case Code::trailing_data: return tr("解密失败: 文件末尾有多余数据");
    case Code::unstorable_name:
      return tr("原文件名无法保存 (为空、含路径分隔符或不是有效的 UTF-8)");
    case Code::bad_kdf_params: return tr("密钥派生参数无效");
    case Code::too_large: return tr("文件过大");
    case Code::kdf_failed: return fill(tr("密钥派生失败: {detail}"), {{"detail", param("detail")}});
    case Code::kdf_failed_reading:
      return fill(tr("解密失败: 密钥派生失败: {detail}"), {{"detail", param("detail")}});
    case Code::strong_not_streamed: return tr("强加密的文件只能解密到文件夹");
    case Code::stopped: return tr("stopped");
    case Code::encrypted: return tr("加密成功");
    case Code::decrypted: return fill(tr("解密成功 ({type} 文件)"), {{"type", param("type")}});
    case Code::decrypted_stream: return tr("解密成功");
    case Code::skipped_exists: return tr("已跳过: 文件已存在");
    case Code::cancelled: return tr("已取消");
    case Code::encrypted_to: return fill(tr("加密成功: {path}"), {{"path", param("path")}});
    case Code::decrypted_to: return fill(tr("解密成功: {path}"), {{"path", param("path")}});
    case Code::preparing: return tr("准备中...");
    case Code::complete: return tr("完成");
    case Code::skipped_link: return tr("已跳过: 符号链接");
    case Code::skipped_not_regular: return tr("已跳过: 不是普通文件");
    case Code::name_not_utf8: return tr("文件名不是有效的 UTF-8 编码");
    case Code::output_inside_selection: return tr("输出文件夹不能位于所选文件夹之内");
    // An internal failure's detail, and the answers to a malformed call from the page,
    // which no user of the command line meets, keep the core's words.
    default: return text(coded);
  }
}

std::string told_row(std::optional<StepName> step, const Coded& outcome) {
  std::string cause = coded_text(outcome);
  if (!step) return cause;
  const std::string prefix = tr(step_prefix_msgid(*step));
  // A cause that already starts with the step's prefix, such as "解密失败: 文件已损坏" under decrypt, is
  // not prefixed a second time.
  return cause.starts_with(prefix) ? cause : prefix + cause;
}

std::string row_message(const FileResult& row) {
  // Chinese rows, and rows without a coded outcome, keep the recorded message; only in English is
  // it rebuilt from the step and code.
  if (current != Language::english || !row.outcome) return row.message;
  return told_row(row.step, *row.outcome);
}

}  // namespace sealdrop::cli
