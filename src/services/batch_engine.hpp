// One batch of files in either direction: what the page's commands, the
// headless runner and the command line all run.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "services/batch_reporter.hpp"
#include "services/conflicts.hpp"
#include "services/direction.hpp"
#include "services/folder_scan.hpp"
#include "services/records.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {

// Writes each input to "<output_dir>/<stem>.enc" when encrypting, in
// `format`. Decrypting reads either container: a compatible one goes to
// "<output_dir>/<stem>.<type>" (the type sniffed from the content), a strong
// one to "<output_dir>/<the name it kept>". An empty `output_dir` puts each
// output beside its own input. Each output's name is settled in its turn:
// - a name an earlier output of the batch took, or that leads to one of the
//   batch's inputs, is never replaced: the output takes the next free
//   "stem (1).ext", "stem (2).ext" ...;
// - the name a strong container kept (chosen by its sender) never replaces
//   anything: when taken it is numbered the same way, and the output is a new
//   file with a new file's mode;
// - any other file at the name is settled by `conflicts`: replaced, kept
//   beside a numbered output, skipped (a row with `skipped` set and
//   kSkippedMessage), refused (写入文件失败: 文件已存在) or put to the
//   resolver, which the file waits for in its turn while the files after it
//   go on being read. A stop while it waits makes that file "已取消".
//
// `reporter` sends "starting", one "processing" per input before it is opened,
// the stages of each strong container's key derivation, the byte counts and
// "complete". A failing file is recorded and the batch goes
// on: an encrypted row keeps its output path, a decrypted one has none. Once the
// reporter's stop flag is set, each input still being read and every one not
// started are recorded as "已取消", each still with its event, and leave no file
// behind; an input already read to its end is finished as usual.
// Each output is synced, renamed into place and its folder flushed before its
// row reports a success.
//
// Up to `workers` files run side by side (0: one per core), as BatchSchedule
// lets them; the events, rows and names are those of a run file by file.
BatchResult run_batch(Direction direction, std::span<const std::string> input_paths,
                      std::string_view output_dir, std::string_view password,
                      BatchReporter& reporter, ContainerFormat format = ContainerFormat::compatible,
                      std::size_t workers = 0, const ConflictRule& conflicts = {});

// The same over an expanded selection: its files, each written into its
// mirrored subfolder of `output_dir` (made first, parents before children,
// empty ones too; beside its input when `output_dir` is empty). The rows of
// what the walk did not take stand in the walk's order among the files'; the
// progress events count only the files. Every row carries its relative path.
BatchResult run_batch(Direction direction, ExpandedSelection selection, std::string_view output_dir,
                      std::string_view password, BatchReporter& reporter,
                      ContainerFormat format = ContainerFormat::compatible, std::size_t workers = 0,
                      const ConflictRule& conflicts = {});

// A batch whose inputs may be folders: refused with output_inside_selection
// before any work when `output_dir` is one of the folders or inside one; else
// the folders are walked (told to the reporter's observer as the scan, and
// stopped by its stop flag) and the batch runs over what the walk found.
std::expected<BatchResult, Coded> run_folder_batch(
    Direction direction, std::span<const std::string> input_paths, std::string_view output_dir,
    std::string_view password, BatchReporter& reporter,
    ContainerFormat format = ContainerFormat::compatible, std::size_t workers = 0,
    const ConflictRule& conflicts = {});

}  // namespace sealdrop
