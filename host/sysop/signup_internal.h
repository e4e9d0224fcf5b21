// What the signup's files share: the state of one form.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shared/member_records.h"
#include "shared/signup_records.h"

namespace velt::signup_form {

constexpr int kPasswordLimit = 8;
constexpr int kLogNameLimit = 18;

struct Form {
  MemberRecord* record = nullptr;  // the new member in the list
  std::array<SignupItem, kMaxSignupItems> items{};
  int itemCount = 0;               // items that are asked
  std::string notifyId;            // member who gets the notice
  char password[kPasswordLimit + 1] = {};  // kept out of the record until the end
  std::vector<std::string> answers;
};

// The confirmation, repeated while the line stands; on its first pass it
// writes the notice text to work file 1. true on yes.
bool confirmForm(const Form& form);

// Sends the notice, then appends the form (work file 2) to SIGNUP.DAT under
// fileLock; sets the record's signupNo.
void fileForm(Form& form);

}  // namespace velt::signup_form
