// The windows' pages are painted on the CPU: the toolkit and the web engine are told not to
// bring up a GL driver they would never use.
#pragma once

namespace sealdrop::shell::gtk {

// Sets the environment that keeps GL out of start-up, before the toolkit is initialised.
// A value the user set for any of these variables is kept.
//   GDK_GL=disable                    GDK would otherwise load the GLX driver, ~100 ms
//   WEBKIT_DISABLE_DMABUF_RENDERER=1  the DMA-BUF renderer would start EGL in both processes
void prefer_cpu_painting();

}  // namespace sealdrop::shell::gtk
