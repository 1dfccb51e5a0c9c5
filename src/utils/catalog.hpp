// The words for every code: the texts the user reads, exactly as the program
// has always shown them. One table, so that another language is one more.
#pragma once

#include <string>
#include <string_view>

#include "utils/codes.hpp"

namespace sealdrop {

// The step a file failed at, as the user is told it.
enum class StepName : std::uint8_t { open, read, encrypt, decrypt, write };

// "open", "read", "encrypt", "decrypt", "write": the records' spelling.
std::string_view step_name(StepName step);
// "打开文件失败: " ...
std::string_view step_prefix(StepName step);

// The text of `coded`, its parameters filled in.
std::string text(const Coded& coded);

// The cause after the step's prefix, added only once: the cipher's texts
// ("解密失败: 密钥错误或数据损坏") already start with theirs.
std::string step_text(StepName step, const Coded& cause);

}  // namespace sealdrop
