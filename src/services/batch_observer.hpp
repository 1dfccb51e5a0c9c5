// What a running batch tells whoever follows it, as typed events: the page's
// window through its JSON events, a terminal's progress line. Every event has
// an empty default, so an observer takes only the ones it shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/key_stage.hpp"

namespace sealdrop {

class BatchObserver {
 public:
  // While a selection's folders are walked, before starting(): the files found
  // so far, no two closer than 100 ms, then once the whole count.
  virtual void scanning(std::uint64_t /*files*/) {}
  // Once, before any file: how many inputs the batch has.
  virtual void starting(std::uint64_t /*total*/) {}
  // Before the `current`-th input (from 1) of `total` is opened.
  virtual void processing(std::uint64_t /*current*/, std::uint64_t /*total*/,
                          std::string_view /*input_path*/) {}
  // Around the key derivation of the `current`-th input, after its processing().
  // From the thread that runs that file.
  virtual void key_stage(std::uint64_t /*current*/, std::uint64_t /*total*/, KeyStage /*stage*/) {}
  // The bytes read of every input so far, against the inputs' sizes as the
  // batch started: 0 right after starting(), the final count right before
  // complete(), and no two closer than 100 ms between them. From the thread
  // that counted; never two at once.
  virtual void bytes(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
  // Once, after every file has ended.
  virtual void complete(std::uint64_t /*total*/) {}

 protected:
  ~BatchObserver() = default;
};

}  // namespace sealdrop
