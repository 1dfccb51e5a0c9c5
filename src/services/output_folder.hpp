// The folder outputs are written into, held open, and what stands at an
// output's name before it is written.
#pragma once

#include "platform/file_status.hpp"
#include "platform/folder.hpp"

namespace sealdrop {

using platform::EarlierFile;
using platform::FileIdentity;
using platform::FileMode;
using platform::plain_create_mode;

// Names are looked up relative to the folder, so a long folder path costs
// nothing per file, and a folder renamed meanwhile cannot split one output
// between two places.
using OutputFolder = platform::Folder;

}  // namespace sealdrop
