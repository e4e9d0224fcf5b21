// The online signup files. SIGNUP.CFG holds the questionnaire: 1-17 items
// of 256 bytes in asking order; record 0 also carries the settings for
// every new member. SIGNUP.DAT collects completed forms, one 1024-byte
// record each: the new MemberRecord, then each answer zero-padded to its
// item's answerSize + 1 bytes, then zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "shared/member_records.h"

namespace velt {

constexpr int kMaxSignupItems = 17;
// Room for the answers in a form: 1024 - 64 (member record) - 1.
constexpr int kSignupAnswerRoom = 959;
constexpr int kMaxAnswerSize = 255;

struct SignupItem {
  static constexpr size_t kSize = 256;

  uint8_t reserved0[2] = {};
  uint16_t answerSize = 0;     // 2: 1-255; the item exists only while non-zero
  char itemName[40] = {};      // 4
  char message1[80] = {};      // 44: first prompt line
  char message2[80] = {};      // 124: second prompt line, may be empty
  // The rest of the settings are used in record 0 only.
  char idHeader[6] = {};       // 204: replaces the first digits of a new ID
  char notifyId[10] = {};      // 210: member who gets the signup notice
  uint16_t signupLevel = 0;    // 220: level of a new member
  uint16_t signupRights = 0;   // 222: class word of a new member
  uint8_t reserved224[32] = {};

  void encode(std::span<uint8_t, kSize> out) const;
  static SignupItem decode(std::span<const uint8_t, kSize> in);
};

struct SignupForm {
  static constexpr size_t kSize = 1024;
  static constexpr size_t kAnswersSize = kSize - MemberRecord::kSize;

  MemberRecord member;                  // 0
  uint8_t answers[kAnswersSize] = {};   // 64: the answers back to back, then zeros

  void encode(std::span<uint8_t, kSize> out) const;
  static SignupForm decode(std::span<const uint8_t, kSize> in);
};

// Reads SIGNUP.CFG with 256-byte reads from record 0, at most 17 records,
// up to the first short read; the slots past those read are cleared.
// Returns the records read, or -1 when the file cannot be opened.
int loadSignupItems(const std::string& path, std::span<SignupItem, kMaxSignupItems> items);

// The number of items that exist: those before the first answerSize 0.
int countSignupItems(std::span<const SignupItem> items);

// Writes the items up to the first one whose answerSize is 0 (crash-safe
// rewrite); with no item left the file is deleted instead. 0 or -1.
int saveSignupItems(const std::string& path, std::span<const SignupItem> items);

// The largest answerSize the editor offers for item `edited`: 959 minus the
// sum of answerSize + 1 over the other items of non-zero size, minus 1 for
// the edited item's own terminator; at most 255 and never below 0. The form
// then always fits one SIGNUP.DAT record.
int signupSizeLimit(std::span<const SignupItem> items, size_t edited);

// Appends a form to SIGNUP.DAT (created when missing) as record
// recordCount(file, 1024). Returns that record number, or -1 when the file
// cannot be opened or created or the record was not written whole. Host
// callers hold fileLock.
int appendSignupForm(const std::string& path, const SignupForm& form);

}  // namespace velt
