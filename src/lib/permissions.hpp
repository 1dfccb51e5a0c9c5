// What the page in the main window may call of the shell's services.
#pragma once

#include "shell/acl.hpp"

namespace sealdrop {

// The service operations open to the window "main" and its embedded page, and the
// opener's address scope.
shell::PermissionList make_permission_list();

}  // namespace sealdrop
