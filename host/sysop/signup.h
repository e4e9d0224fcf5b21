// Online signup (menu kind 126): a caller, normally a guest, becomes a
// member without the operator's help. The command generates a member ID
// from the counter in VELTLOG.DAT, asks a log name, a password and the
// operator's questionnaire (SIGNUP.CFG), shows everything for confirmation,
// adds the member to the member list, files the completed form in
// SIGNUP.DAT and mails a notice to the member SIGNUP.CFG names. Kind 125
// lets the operator set the counter.
//
// While the form runs, the new record stands in the member list with its
// ID but with a password nobody can type, so no other line can log in as
// the half-registered member; the typed password is put in only when the
// signup succeeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/member_records.h"

namespace velt {

// Kind 126.
void signup();

// Kind 125 (operator only): shows the counter and sets a new value.
void setIdCounter();

// One answer of the form into buffer (limit + 1 bytes): the prompt lines,
// the typed text and the question "よろしいですか？(Yes/No/Can):". 0 when a
// non-empty answer was confirmed, -1 when the caller cancelled the signup
// or the line was lost.
int askField(char* buffer, int limit, const char* prompt1, const char* prompt2);

// The ID for a counter value: "%08u" with its first characters replaced by
// header (at most 8 bytes of it count).
std::string formatMemberId(uint16_t counter, std::string_view header);

// Puts the first free ID from the counter on into record.id, moving the
// counter past IDs that are taken (under idCounterLock). 0, or -1 when every
// one of the 65536 numbers gives a taken ID (the counter is then as it was).
int generateMemberId(MemberRecord& record, std::string_view header);

// The counter value of a typed number (its leading digits, after blanks and a
// sign); 0 for text that is not a number and for a number the 16-bit counter
// cannot hold (negative or above 65535), so that 65537 is refused instead of
// silently becoming 1.
uint16_t counterValue(const char* text);

// Registers kinds 125 and 126 with the menu engine.
void installSignup();

}  // namespace velt
