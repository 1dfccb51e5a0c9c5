/*
 * Sets environment variables that keep GDK and WebKit from starting GL, leaving any value the user
 * already set.
 */
#include "shell/gtk/cpu_painting.hpp"

#include <glib.h>

namespace sealdrop::shell::gtk {

void prefer_cpu_painting() {
  constexpr gboolean keep_users_value = FALSE;
  g_setenv("GDK_GL", "disable", keep_users_value);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", keep_users_value);
}

}  // namespace sealdrop::shell::gtk
