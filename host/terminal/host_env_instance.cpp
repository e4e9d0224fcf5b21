// The definition of the host-wide environment image (see host/core/host_env.h).
#include "host/core/host_env.h"

namespace velt {

EnvConfig env{};

}  // namespace velt
