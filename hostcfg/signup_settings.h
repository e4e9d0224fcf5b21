// The signup form editor: the settings for new members (kept in the first
// item record) and the questionnaire items of SIGNUP.CFG. Unlike the other
// editors it works on the file itself: it loads the form when opened and
// writes it (or deletes it when no item is left) when the item list is left.
#pragma once

#include <array>

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"
#include "shared/signup_records.h"

namespace velt::hostcfg {

using SignupItems = std::array<SignupItem, kMaxSignupItems>;

// Main-menu item "サインナップの設定". Returns 0 when SIGNUP.CFG was left
// alone or written, -1 when it could not be written (the bell rings).
int signupSettings(Screen& screen, ConfigData& data);

// "　サインナップ詳細設定" on the settings in the first item record.
void signupDetailScreen(Screen& screen, SignupItem& first);

// "　サインナップ項目設定" for item index of the form.
void signupItemScreen(Screen& screen, SignupItems& items, int index);

// "　登録項目を選択して下さい": the existing items and "項目追加" until
// item 0 or ESC.
void signupItemList(Screen& screen, SignupItems& items);

}  // namespace velt::hostcfg
