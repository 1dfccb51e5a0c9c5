// Names of input and output files. Input paths are read by the Windows rules on
// every platform ("\" and "/" both separate, drive and share prefixes are not
// names), since the page may hand over either form; output paths are joined
// with the separator of the platform the files are written on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sealdrop {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The last component of `path`, or "未知文件" when there is none (empty path,
// a bare drive or root, or a path ending in "..").
std::string path_file_name(std::string_view path);

// path_file_name less its last extension ("cat.jpg.enc" -> "cat.jpg",
// ".profile" -> ".profile"), or "unknown" when the path names no file.
std::string path_file_stem(std::string_view path);

// `folder`, the platform separator, then `name`, with nothing normalised.
std::string join_path(std::string_view folder, std::string_view name);

// `name` in the folder `path` is in, spelled as `path` spells that folder
// ("photos/cat.jpg" -> "photos/<name>", "cat.jpg" -> "<name>"). Separators at
// the end of `path` do not count.
std::string sibling_path(std::string_view path, std::string_view name);

// The output of a single-file decryption: the extension of the file-name part
// of `requested` replaced by `type` ("D:\out\cat.enc" -> "D:\out\cat.jpg"),
// or `type` appended when that part has none. Dots in folder names never count.
std::string with_type_extension(std::string_view requested, std::string_view type);

// The folder a file of this path lives in, as the operating system reads it.
std::string parent_folder(std::string_view path);

// The name of the file relative to parent_folder(path): the text after the
// last separator, empty for a path that ends in one.
std::string path_leaf(std::string_view path);

// "folder/stem (n).ext" for "folder/stem.ext": the n-th alternative name of a file.
std::string numbered_path(std::string_view path, std::size_t n);

}  // namespace sealdrop
