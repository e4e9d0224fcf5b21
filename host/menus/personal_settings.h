// The caller's own settings, one operation per menu kind: password, log
// name, stop lines, colour, menu style, talk refusal and the operator call.
// Settings of the MemberRecord take effect at once and are saved with the
// member list; talk refusal lives in the channel's statusFlags and ends with
// the call.
#pragma once

namespace velt {

// Kind 21. Asks for the present password, then the new one twice. A guest
// ID's password is shared by every guest, so a guest is refused.
void changePassword();
// Kind 22. A guest's new name goes into the channel's guest name buffer,
// never into the shared guest record.
void changeLogName();
// Kind 23: 0 (no paging) or 10 to 40 lines.
void setStopLines();
// Kinds 24 and 25. Colour off also switches the ten-key selector off.
void colourOff();
void colourOn();
// Kinds 26 and 27. The selector can be switched on only while colour is on.
void tenKeyOn();
void tenKeyOff();
// Kinds 28 and 29.
void expertOn();
void expertOff();
// Kind 31: refuse or allow telegrams for the rest of the call.
void toggleTalk();
// Kind 40: sounds the console buzzer (sysopCallCount = 20); refused while a
// call is still sounding.
void callOperator();

// The operator call's length in counts of the clock task.
constexpr unsigned kSysopCallCounts = 20;

// Registers kinds 21-29, 31, 40 and the Who list (91) with the menu engine.
// Called once at start-up, before the first call.
void installPersonalSettings();

}  // namespace velt
