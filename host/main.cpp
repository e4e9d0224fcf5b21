/*
 * Passes the arguments to hostMain and returns its result.
 */
#include "host/app/startup.h"

int main(int argc, char** argv) { return velt::hostMain(argc, argv); }
