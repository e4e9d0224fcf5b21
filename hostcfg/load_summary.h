// The configuration utility's first step: find VELT.CFG and load every data
// file it names, showing what was found. The full-screen editors build on
// this.
#pragma once

#include <string>

namespace velt::hostcfg {

// Loads the files and writes a summary through print; returns the exit
// status (0 loaded, 1 no environment file yet).
int loadAndSummarise(const std::string& argument, const std::string& programPath,
                     void (*print)(const std::string& text));

}  // namespace velt::hostcfg
