/*
 * Returns 0 at once and makes no use of its arguments.
 */
#include "host/core/startup.h"
namespace velt {
int hostMain(int, char**) { return 0; }
}
