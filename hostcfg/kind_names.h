// The names the utility shows for menu kinds: a 128-slot table indexed by
// kind, "未使用" for every kind without a name of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velt::hostcfg {

constexpr int kKindSlots = 128;

using KindNameTable = std::array<std::string, kKindSlots>;

// Fills every slot with "未使用", then the named kinds at their numbers.
void fillKindNames(KindNameTable& table);

// The named kinds in the order the kind list offers them.
const std::vector<uint16_t>& namedKinds();

}  // namespace velt::hostcfg
