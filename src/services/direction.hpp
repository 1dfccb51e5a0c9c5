// Which way a job goes: the one word every layer uses for it. Event names,
// messages and output names follow from it where they are made.
#pragma once

namespace sealdrop {

enum class Direction { encrypt, decrypt };

}  // namespace sealdrop
