// The mail header, the text display and the refusal lines.
#include "host/boards/mail_view.h"

#include "host/boards/board_reader_internal.h"
#include "host/boards/message_store.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"

namespace velt {

// The mailbox shares the reader's refusal texts, code for code.
void mailError(MailError code) { reader::showError(static_cast<int>(code)); }

int showMailText(const std::string& dataPath, const MessageRecord& record) {
  int result = 0;
  int data = dos::open(dataPath, dos::OpenMode::ReadOnly);
  if (data >= 0) {
    // A damaged record may name bytes the file does not have: show only
    // the part that is there.
    StoreExtent text = textExtent(record, dos::length(data));
    if (text.length > 0 && dos::seek(data, text.offset, dos::SeekFrom::Start) >= 0)
      result = showFileRange(data, text.length);
    dos::close(data);
  }
  colourLine("---< メッセージ終了 >---", kAttrYellow);
  return result;
}

long leadingNumber(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < 100000000) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

}  // namespace velt
