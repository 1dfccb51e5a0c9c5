// A strong container derives a key per file (its own salt): about a second of
// one core, during which no byte moves. A batch shows it so that many small
// files do not look stuck.
#pragma once

#include <functional>

namespace sealdrop {

enum class KeyStage {
  deriving,  // the file's key derivation has started
  derived,   // it has ended (whatever its outcome); the file's bytes follow
};

using KeyStageSink = std::function<void(KeyStage)>;

}  // namespace sealdrop
