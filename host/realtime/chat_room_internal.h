// What the room's own files share: the caller's stay in a room and the
// room commands typed during it.
#pragma once

#include <cstddef>

namespace velt::chat {

constexpr size_t kNotePrefix = 4;   // "==> "
constexpr size_t kHandleSize = 20;  // NUL-terminated
constexpr size_t kHandleLimit = 18; // bytes of name
constexpr size_t kNoteSize = kNotePrefix + kHandleSize;

// One caller's stay. The note is what the channel's lineNote refers to
// while the caller is inside: "==> " and the handle, which the Who list and
// the card game read from other tasks.
struct RoomStay {
  int room = 0;
  int channel = 0;
  char note[kNoteSize] = {'=', '=', '>', ' '};
  char* handle() { return note + kNotePrefix; }
  const char* handle() const { return note + kNotePrefix; }
};

// Puts at most kHandleLimit bytes of name into the handle without cutting
// a double-byte character; the rest of the handle is zero.
void setHandle(RoomStay& stay, const char* name, size_t width);

enum class RoomCommandResult { Stay, Leave };

// A line beginning with "/" typed in the room.
RoomCommandResult roomCommand(RoomStay& stay, const char* line);

}  // namespace velt::chat
