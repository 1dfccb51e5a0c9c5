#include "services/batch_engine.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "platform/file_status.hpp"
#include "platform/folder.hpp"
#include "services/batch_outputs.hpp"
#include "services/batch_schedule.hpp"
#include "services/byte_progress.hpp"
#include "services/file_pipeline.hpp"
#include "services/folder_flushes.hpp"
#include "services/folder_scan.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop {
namespace {

bool readable_regular_file(const std::string& path) {
  const auto status = platform::status_of(path);
  return status && status->kind == platform::FileKind::regular && platform::may_read(path);
}

Coded success(Direction direction, std::string_view type) {
  if (direction == Direction::encrypt) return Code::encrypted;
  return with_text(Code::decrypted, std::string(type));
}

// Where the outputs of a batch go, and what a row shows of its output path.
// A file of a walked folder goes into its mirrored subfolder of the output
// folder; the others into the output folder itself.
class OutputPlaces {
 public:
  OutputPlaces(Direction direction, std::string_view output_dir)
      : direction_(direction), output_dir_(output_dir) {}

  // Places the mirrored subfolders and, when `make`, makes them, parents
  // first. One whose name a non-folder holds takes the next free "name (n)";
  // one that cannot be made keeps its error, which the files meant for it
  // fail with.
  void place_folders(const std::vector<MirroredFolder>& folders, bool make) {
    if (output_dir_.empty()) return;  // every output beside its input
    folder_paths_.reserve(folders.size());
    folder_errors_.assign(folders.size(), 0);
    for (std::size_t index = 0; index < folders.size(); ++index) {
      const MirroredFolder& folder = folders[index];
      const bool top = folder.parent == kNoFolder;
      const std::string parent = top ? std::string(output_dir_) : folder_paths_[folder.parent];
      std::string path = join_path(parent, folder.name);
      if (!make) {
        // Named as they would have been; nothing is made.
      } else if (!top && folder_errors_[folder.parent] != 0) {
        folder_errors_[index] = folder_errors_[folder.parent];
      } else {
        auto made = platform::make_folder(path);
        for (std::size_t n = 1; !made && made.error() == EEXIST; ++n) {
          path = join_path(parent, folder.name + " (" + std::to_string(n) + ")");
          made = platform::make_folder(path);
        }
        if (!made) folder_errors_[index] = made.error();
      }
      folder_paths_.push_back(std::move(path));
    }
  }

  // `name` in the output folder (the subfolder `folder` of it), or beside
  // `input` when there is none.
  std::string path(const std::string& input, std::uint32_t folder, std::string_view name) const {
    if (output_dir_.empty()) return sibling_path(input, name);
    return join_path(folder == kNoFolder ? output_dir_ : folder_paths_[folder], name);
  }
  // The folder the output of `input` lands in.
  std::string folder(const std::string& input, std::uint32_t folder, std::string_view stem) const {
    return parent_folder(path(input, folder, stem));
  }
  // Why the subfolder `folder` could not be made (errno); 0 when it was.
  int folder_error(std::uint32_t folder) const {
    return folder == kNoFolder || folder_errors_.empty() ? 0 : folder_errors_[folder];
  }
  // Encryption knows its output's name before it reads; decryption only once
  // the content is known.
  std::optional<std::string> known_before_reading(const std::string& input, std::uint32_t folder,
                                                  std::string_view stem) const {
    if (direction_ != Direction::encrypt) return std::nullopt;
    return path(input, folder, std::string(stem) + ".enc");
  }
  // A failed row keeps its output path when encrypting, none when decrypting.
  std::string failed_row_path(const std::string& path) const {
    return direction_ == Direction::encrypt ? path : std::string();
  }

 private:
  Direction direction_;
  std::string_view output_dir_;
  std::vector<std::string> folder_paths_;  // of the mirrored subfolders, as made
  std::vector<int> folder_errors_;
};

// The row of an entry the walk did not take as a file to run.
FileResult passed_over_row(const ScannedEntry& entry, Direction direction) {
  std::string shown = shown_text(entry.path);
  switch (entry.fate) {
    case EntryFate::link: return FileResult::passed_over(std::move(shown), Code::skipped_link);
    case EntryFate::not_regular:
      return FileResult::passed_over(std::move(shown), Code::skipped_not_regular);
    case EntryFate::bad_name: return FileResult::refused(std::move(shown), Code::name_not_utf8);
    case EntryFate::unreadable_folder:
    case EntryFate::run: break;
  }
  return FileResult::failed(std::move(shown), "", StepError{Step::open, io_fault(entry.error)},
                            direction);
}

// The path a row shows: relative to the selected folder's parent, or the file name.
std::string relative_path_of(const ScannedEntry& entry) {
  if (entry.folder == kNoFolder && entry.fate == EntryFate::run) return path_file_name(entry.path);
  return shown_text(std::string_view(entry.path).substr(entry.shown_from));
}

// A strong container's own name, else the stem with the sniffed type.
std::string restored_name(const PumpedFile& pumped, std::string_view stem) {
  if (!pumped.stored_name.empty()) return pumped.stored_name;
  return std::string(stem) + "." + std::string(pumped.type);
}

// The workers of a batch, joined on every way out: closing the schedule first
// lets them end once the files they took are done.
class Workers {
 public:
  Workers(BatchSchedule& schedule, std::size_t count, const std::function<void()>& work)
      : schedule_(schedule) {
    try {
      for (std::size_t i = 0; i < count; ++i) threads_.emplace_back(work);
    } catch (...) {
      schedule_.close();  // the destructor does not run: the ones started must still end
      throw;
    }
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { schedule_.close(); }  // the threads are joined after this

 private:
  BatchSchedule& schedule_;
  std::vector<std::jthread> threads_;
};

// One batch under way: what its workers share. Each file's row is its own;
// names are claimed, outputs committed and folders noted in the files' turns,
// one file at a time and in input order.
class RunningBatch {
 public:
  RunningBatch(Direction direction, ExpandedSelection& selection, std::string_view output_dir,
               std::string_view password, BatchReporter& reporter, ContainerFormat format,
               std::size_t workers, const ConflictRule& conflicts)
      : direction_(direction),
        inputs_(take_inputs(selection, direction)),
        password_(password),
        format_(format),
        key_(normalize_key(password)),
        places_(direction, output_dir),
        reporter_(reporter),
        workers_(workers),
        schedule_(inputs_.size(), workers),
        rows_(inputs_.size()),
        outputs_(inputs_),
        conflicts_(conflicts),
        left_alone_(selection.left_alone) {
    // A stopped walk makes no folder: its files all end as cancelled.
    places_.place_folders(selection.folders, !reporter_.stopped());
  }

  BatchResult run() {
    reporter_.starting(inputs_);
    {
      Workers workers(schedule_, workers_, [this] { work(); });
      start_in_order();
    }
    if (failure_) std::rethrow_exception(failure_);
    // The rows in the walk's order: each file's among the walk's own.
    BatchResult batch;
    batch.results.reserve(rows_.size() + passed_over_.size());
    std::vector<std::size_t> position(rows_.size());
    auto passed = passed_over_.begin();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
      for (; passed != passed_over_.end() && passed->first == index; ++passed) {
        batch.add(std::move(passed->second));
      }
      position[index] = batch.results.size();
      rows_[index].relative_path = std::move(relative_paths_[index]);
      batch.add(std::move(rows_[index]));
    }
    for (; passed != passed_over_.end(); ++passed) batch.add(std::move(passed->second));
    // What the rows were taken from goes now, not with the batch: one row per file of a tree.
    rows_ = {};
    relative_paths_ = {};
    passed_over_ = {};
    batch.left_alone_count = left_alone_;
    for (const auto& [index, error] : flushes_.flush()) {
      const std::size_t row = position[index];
      batch.fail(row, places_.failed_row_path(batch.results[row].output_path),
                 StepError{Step::write, io_fault(error)}, direction_);
    }
    reporter_.complete();
    return batch;
  }

 private:
  // The files to run, out of `selection`; the rows of what they are not are
  // kept apart, each before the file it came before.
  std::vector<std::string> take_inputs(ExpandedSelection& selection, Direction direction) {
    std::vector<std::string> inputs;
    inputs.reserve(selection.files);
    folder_of_.reserve(selection.files);
    relative_paths_.reserve(selection.files);
    for (ScannedEntry& entry : selection.entries) {
      if (entry.fate != EntryFate::run) {
        FileResult row = passed_over_row(entry, direction);
        row.relative_path = relative_path_of(entry);
        passed_over_.emplace_back(inputs.size(), std::move(row));
        continue;
      }
      relative_paths_.push_back(relative_path_of(entry));
      folder_of_.push_back(entry.folder);
      inputs.push_back(std::move(entry.path));
    }
    selection.entries = {};  // the batch holds what it needs of them
    return inputs;
  }

  // Announces each file as it starts, in input order, and hands it to a worker.
  void start_in_order() {
    const BatchWatch watch = reporter_.watch();
    for (std::size_t index = 0; index < inputs_.size(); ++index) {
      const std::string& input = inputs_[index];
      const std::uint64_t size = readable_size(input);
      schedule_.wait_for_start(index, size, watch);
      reporter_.processing(index + 1, input);
      if (!reporter_.stopped()) {
        schedule_.start(index, size);
        continue;
      }
      // Never started: its path as formed, nothing claimed.
      const auto known =
          places_.known_before_reading(input, folder_of_[index], path_file_stem(input));
      rows_[index] = FileResult::failed(input, places_.failed_row_path(known.value_or("")),
                                        StepError{Step::cancelled, Code::cancelled}, direction_);
      schedule_.skip(index);
    }
  }

  void work() {
    StreamBuffers buffers;
    while (const auto index = schedule_.take()) {
      try {
        run_file(*index, buffers);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      schedule_.finished(*index);
    }
    scrub_password_traces();  // the thread's stack is kept for a later thread
  }

  void run_file(std::size_t index, StreamBuffers& buffers) {
    const std::string& input = inputs_[index];
    const std::string stem = path_file_stem(input);
    const std::optional<std::string> known =
        places_.known_before_reading(input, folder_of_[index], stem);
    // Its mirrored folder could not be made: the file cannot be written.
    if (const int error = places_.folder_error(folder_of_[index]); error != 0) {
      schedule_.reading_ended(index);
      rows_[index] = FileResult::failed(input, places_.failed_row_path(known.value_or("")),
                                        StepError{Step::write, io_fault(error)}, direction_);
      return;
    }
    // A refused name is told before a byte is read. The name the file gets is
    // settled in its turn, once the files before it have taken theirs. An
    // earlier file at the name is looked at only when it is to be replaced
    // unasked: under the other policies the output may go elsewhere.
    std::optional<std::string> known_leaf;
    if (known) {
      const std::string claimed = claim(*known);
      if (conflicts_.policy == ConflictPolicy::replace || !path_exists(claimed)) {
        known_leaf = path_leaf(claimed);
      } else if (auto row = settled_unread(index, claimed)) {
        schedule_.reading_ended(index);
        rows_[index] = std::move(*row);
        return;
      }
    }
    const FileCipher cipher{format_, key_, password_, reporter_.key_stage_sink(index + 1)};
    BatchSchedule::Reads reads(schedule_, index);
    BatchWatch watch = reporter_.watch();
    watch.file = &reads;
    auto pumped = pump_file(direction_, input, places_.folder(input, folder_of_[index], stem),
                            known_leaf ? &*known_leaf : nullptr, cipher, buffers, watch);
    schedule_.reading_ended(index);
    schedule_.wait_for_turn(index);
    rows_[index] = finish_in_turn(index, known, pumped);
  }

  // The row of a file that a name taken before the batch skips or fails
  // without reading it. Only in the file's turn, so that no output of the
  // batch can still come to stand at `claimed`; a file too large to run
  // beside others always starts in its turn.
  std::optional<FileResult> settled_unread(std::size_t index, const std::string& claimed) {
    const bool unasked =
        conflicts_.policy == ConflictPolicy::skip || conflicts_.policy == ConflictPolicy::refuse;
    // An input that cannot be read fails at its opening, as it would elsewhere.
    if (!unasked || !schedule_.in_turn(index) || !readable_regular_file(inputs_[index])) {
      return std::nullopt;
    }
    auto placed = place(inputs_[index], claim(claimed), false);
    if (auto* row = std::get_if<FileResult>(&placed)) return std::move(*row);
    return std::nullopt;
  }

  FileResult finish_in_turn(std::size_t index, const std::optional<std::string>& known,
                            std::expected<PumpedFile, StepError>& pumped) {
    const std::string& input = inputs_[index];
    const std::optional<std::string> claimed = known ? std::optional(claim(*known)) : std::nullopt;
    if (!pumped) {
      return FileResult::failed(input, places_.failed_row_path(claimed.value_or("")),
                                pumped.error(), direction_);
    }
    const bool stored_name = !pumped->stored_name.empty();
    std::string wanted = claimed
                             ? *claimed
                             : claim(places_.path(input, folder_of_[index],
                                                  restored_name(*pumped, path_file_stem(input))));
    // A file that appears at a free name before the commit is settled as if it
    // had been there: the commit never replaces what it did not expect.
    for (int attempt = 0;; ++attempt) {
      auto placed = place(input, wanted, stored_name);
      if (auto* row = std::get_if<FileResult>(&placed)) return std::move(*row);
      const Placement& target = std::get<Placement>(placed);
      auto committed = commit_file(*pumped, direction_, target.path, target.at_the_name);
      if (!committed && target.at_the_name == AtTheName::refuse &&
          committed.error().cause == io_fault(EEXIST) && attempt < kPlacingAttempts) {
        continue;
      }
      if (!committed) {
        return FileResult::failed(input, places_.failed_row_path(target.path), committed.error(),
                                  direction_);
      }
      {
        std::lock_guard lock(mutex_);
        outputs_.record(committed->identity);
      }
      flushes_.add(std::move(committed->folder), index);
      return FileResult::succeeded(input, target.path, success(direction_, pumped->type));
    }
  }

  // Where an output is committed, and whether it may replace what is there.
  struct Placement {
    std::string path;
    AtTheName at_the_name = AtTheName::refuse;
  };
  static constexpr int kPlacingAttempts = 100;

  // The place of the output of `input` that wants `path` (claimed already),
  // or the row it ends with instead. In the file's turn.
  std::variant<Placement, FileResult> place(const std::string& input, const std::string& path,
                                            bool stored_name) {
    if (!path_exists(path)) return Placement{path, AtTheName::refuse};
    // The sender chose that name, not the user: it never replaces a file.
    if (stored_name) return Placement{next_free_path(path), AtTheName::refuse};
    const auto choice = choose(path);
    if (!choice) {
      return FileResult::failed(input, places_.failed_row_path(path), choice.error(), direction_);
    }
    switch (*choice) {
      case ConflictChoice::replace: return Placement{path, AtTheName::replace};
      case ConflictChoice::keep_both: return Placement{next_free_path(path), AtTheName::refuse};
      case ConflictChoice::skip: break;
    }
    return FileResult::skipped_as_taken(input, places_.failed_row_path(path));
  }

  // What the batch's policy makes of the file from before the batch at `path`.
  std::expected<ConflictChoice, StepError> choose(const std::string& path) {
    if (choice_for_rest_) return *choice_for_rest_;
    switch (conflicts_.policy) {
      case ConflictPolicy::replace: return ConflictChoice::replace;
      case ConflictPolicy::keep_both: return ConflictChoice::keep_both;
      case ConflictPolicy::skip: return ConflictChoice::skip;
      case ConflictPolicy::refuse: break;
      case ConflictPolicy::ask: {
        // Once stopped, no one is asked: the file ends as cancelled.
        const BatchWatch watch = reporter_.watch();
        std::optional<ConflictAnswer> answer;
        if (!watch.stopped() && conflicts_.resolver != nullptr) {
          answer = conflicts_.resolver->resolve(path, watch);
        }
        if (!answer) return std::unexpected(StepError{Step::cancelled, Code::cancelled});
        if (answer->apply_to_rest) choice_for_rest_ = answer->choice;
        return answer->choice;
      }
    }
    return std::unexpected(StepError{Step::write, Code::name_taken});
  }

  std::string claim(const std::string& path) {
    std::lock_guard lock(mutex_);
    return outputs_.claim(path);
  }

  const Direction direction_;
  // Set before inputs_: filled while the inputs are taken.
  std::vector<std::uint32_t> folder_of_;                         // each input's mirrored subfolder
  std::vector<std::string> relative_paths_;                      // each input's row's
  std::vector<std::pair<std::size_t, FileResult>> passed_over_;  // before input #first
  const std::vector<std::string> inputs_;
  const std::string_view password_;
  const ContainerFormat format_;
  const Key key_;
  OutputPlaces places_;
  BatchReporter& reporter_;
  const std::size_t workers_;
  BatchSchedule schedule_;
  std::vector<FileResult> rows_;  // one per input, each written by one thread
  std::mutex mutex_;              // guards outputs_ and failure_
  BatchOutputs outputs_;
  std::exception_ptr failure_;
  FolderFlushes flushes_;  // in turn only
  const ConflictRule conflicts_;
  std::optional<ConflictChoice> choice_for_rest_;  // in turn only
  const std::uint64_t left_alone_;
};

}  // namespace

BatchResult run_batch(Direction direction, std::span<const std::string> input_paths,
                      std::string_view output_dir, std::string_view password,
                      BatchReporter& reporter, ContainerFormat format, std::size_t workers,
                      const ConflictRule& conflicts) {
  return run_batch(direction, ExpandedSelection::of_files(input_paths), output_dir, password,
                   reporter, format, workers, conflicts);
}

BatchResult run_batch(Direction direction, ExpandedSelection selection, std::string_view output_dir,
                      std::string_view password, BatchReporter& reporter, ContainerFormat format,
                      std::size_t workers, const ConflictRule& conflicts) {
  // One worker per core by default, and no more than there are files.
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  workers = std::max<std::size_t>(1, std::min<std::size_t>(workers, selection.files));
  RunningBatch batch(direction, selection, output_dir, password, reporter, format, workers,
                     conflicts);
  return batch.run();
}

std::expected<BatchResult, Coded> run_folder_batch(
    Direction direction, std::span<const std::string> input_paths, std::string_view output_dir,
    std::string_view password, BatchReporter& reporter, ContainerFormat format, std::size_t workers,
    const ConflictRule& conflicts) {
  if (auto outside = check_output_outside(input_paths, output_dir); !outside) {
    return std::unexpected(std::move(outside.error()));
  }
  const ScanHooks hooks{[&reporter](std::uint64_t files) { reporter.scanning(files); },
                        reporter.stop_flag()};
  ExpandedSelection selection = expand_selection(input_paths, scan_filter_for(direction), hooks);
  reporter.scanned(selection.files);
  return run_batch(direction, std::move(selection), output_dir, password, reporter, format, workers,
                   conflicts);
}

}  // namespace sealdrop
