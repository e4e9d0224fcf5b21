// The hook that makes every operating-system service a switch point of the
// task kernel. The host installs its kernel's switch here; programs without a
// kernel (hostcfg, tools) leave it empty and the services simply return.
#pragma once

namespace velt::platform {

using OsCallHook = void (*)();

// Installs the function run after every file or clock service; nullptr removes it.
void setOsCallHook(OsCallHook hook);

// Runs the installed hook, if any. Called by the platform services themselves.
void afterOsCall();

}  // namespace velt::platform
