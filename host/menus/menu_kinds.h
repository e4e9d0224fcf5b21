// What the menu engine knows of every command kind: the activity label it
// shows while the command runs and where the caller goes afterwards.
#pragma once

#include <cstdint>

namespace velt {

enum class KindAfter : uint8_t {
  Previous,        // back to the menu the command was chosen from (prevMenu)
  PreviousIfZero,  // prevMenu when the handler returns 0, else the entry runs again
  Handler,         // the handler sets menu itself
};

struct KindInfo {
  const char* label;  // activity label; nullptr leaves the label as it was
  KindAfter after;
};

// The kind's entry in the engine's table, or nullptr for a kind that is not
// in it (the engine sends the caller to the root menu).
const KindInfo* kindInfo(uint16_t kind);

// The activity label of a menu (kind 1).
extern const char* const kMenuLabel;

}  // namespace velt
