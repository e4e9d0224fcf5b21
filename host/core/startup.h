#pragma once
namespace velt {
// The host's main flow: load, open, run the console loop, shut down.
int hostMain(int argc, char** argv);
}
