// Pieces the mailbox and the sent-mail view share: the reader's error
// lines, the message header, the text display and the number reading.
#pragma once

#include <cstdint>
#include <string>

#include "shared/message_record.h"

namespace velt {

// The reader's refusals, shown as a new line and the text in red; the
// codes are those of the board reader's errors.
enum class MailError : uint8_t {
  PartnerGone = 0,     // "相手ファイルが削除されています."
  CannotRead = 1,
  CannotWrite = 2,
  CannotDownload = 3,
  CannotDelete = 4,
  NoFile = 5,
  BadNumber = 6,
  Deleted = 7,
  Abandoned = 8,
  NoSuchId = 9,
  NoReturnMail = 10,
  CannotRestore = 11,
  CannotUpload = 12,
  CannotRename = 13,
};
void mailError(MailError code);

// Shows the record's text from the data file, clipped to what the file
// holds, then "---< メッセージ終了 >---". -1 after a break, else 0.
int showMailText(const std::string& dataPath, const MessageRecord& record);

// The decimal number at the start of text: leading spaces skipped, an
// optional sign, digits up to the first other byte; 0 when there are none.
// A long run of digits stops growing past nine digits instead of overflowing.
long leadingNumber(const char* text);

}  // namespace velt
