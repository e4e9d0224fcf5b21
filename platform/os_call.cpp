#include "platform/os_call.h"

#include <cerrno>

namespace velt::platform {

namespace {
OsCallHook installedHook = nullptr;
}

void setOsCallHook(OsCallHook hook) { installedHook = hook; }

void afterOsCall() {
  // The switch runs other tasks, whose calls set errno too: the calling
  // task gets its own call's errno back, so that it can still say why the
  // call failed.
  int own = errno;
  if (installedHook) installedHook();
  errno = own;
}

}  // namespace velt::platform
