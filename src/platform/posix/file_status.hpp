// The neutral file status of the system's stat record, for the POSIX files.
#pragma once

#include <sys/stat.h>

#include "platform/file_status.hpp"

namespace sealdrop::platform {

FileStatus status_from(const struct stat& info);

}  // namespace sealdrop::platform
