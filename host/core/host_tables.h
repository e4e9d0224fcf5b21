// The loaded tables are declared with the environment image.
#pragma once

#include "host/core/host_env.h"
