/*
 * Starts openbox as a child process with its output discarded, then polls the X display until the
 * window manager announces itself on the root window. On success the constructor returns and the
 * destructor later stops and reaps the child; otherwise the child is killed and construction
 * throws.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// A window manager that follows the desktop's conventions names itself on the root window.
bool window_manager_runs(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads one element at offset 0 without deleting it; only a single window id of type WINDOW
  // counts.
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  // The buffer is freed whether or not the check passed.
  if (data) XFree(data);
  return found;
}

}  // namespace

WindowManager::WindowManager() {
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("could not start openbox");
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  // At most 200 polls of 50 ms, about 10 s; a display that fails to open skips straight to the
  // kill and throw.
  for (int waited = 0; display && waited < 200; ++waited) {
    if (window_manager_runs(display.get())) return;
    int status = 0;
    // The child already exited, so waiting longer cannot help.
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid_, SIGKILL);
  // Reaps the killed child so no zombie remains.
  waitpid(pid_, nullptr, 0);
  throw std::runtime_error("openbox did not start (is the openbox package installed?)");
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace sealdrop::e2e
