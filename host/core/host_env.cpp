#include "host/core/host_env.h"

namespace velt {

EnvConfig env;
std::string envFilePath;

}  // namespace velt
