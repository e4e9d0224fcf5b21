#include "platform/os_call.h"

namespace velt::platform {

namespace {
OsCallHook installedHook = nullptr;
}

void setOsCallHook(OsCallHook hook) { installedHook = hook; }

void afterOsCall() {
  if (installedHook) installedHook();
}

}  // namespace velt::platform
