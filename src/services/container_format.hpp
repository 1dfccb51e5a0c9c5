// Which container new files are written in. Reading needs no choice: a
// decryption tells the two apart by the file's first bytes.
#pragma once

namespace sealdrop {

enum class ContainerFormat {
  compatible,  // the ".enc" container every version reads
  strong,      // Argon2id, authenticated chunks and the original name (docs/container-v2.md)
};

}  // namespace sealdrop
