#include "platform/terminal_console_charset.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/line_charset_probe.h"
#include "platform/reactor.h"

namespace velt::platform {

namespace {

bool contains(const char* s, const char* part) { return strcasestr(s, part) != nullptr; }

TerminalCharset charsetNamed(const char* name) {
  if (!name) return TerminalCharset::Unknown;
  if (contains(name, "UTF-8") || contains(name, "UTF8")) return TerminalCharset::Utf8;
  for (const char* sjis : {"SJIS", "SHIFT_JIS", "SHIFT-JIS", "CP932", "WINDOWS-31J", "PCK"})
    if (contains(name, sjis)) return TerminalCharset::ShiftJis;
  return TerminalCharset::Unknown;
}

// Writes all of text before the deadline (the descriptor may not block).
bool writeAll(int fd, std::string_view text, int64_t deadline) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
  }
  return true;
}

}  // namespace

TerminalCharset localeCharset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    TerminalCharset charset = charsetNamed(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return charset;
  }
  // The named locale is not installed (common in containers): the terminal
  // still speaks what the name says.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return charsetNamed(value);
  }
  return TerminalCharset::Unknown;
}

namespace {

// Writes the request (a character, then the cursor position question),
// waits for the answer and erases the character again; the column the
// terminal reported, or 0 when none came.
int askColumn(int inFd, int outFd, std::string_view request, int waitMs, std::string& typed) {
  CharsetProbe probe;
  int64_t start = monotonicMs();
  int64_t deadline = start + waitMs;
  if (!writeAll(outFd, request, deadline)) return 0;
  probe.start(static_cast<uint64_t>(start));
  bool answered = false;
  while (!answered) {
    int wait = remainingMs(deadline);
    if (wait == 0) break;
    pollfd p{inFd, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(p.revents & POLLIN)) break;
    uint8_t buf[256];
    ssize_t n = ::read(inFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answered = probe.feed(buf, static_cast<size_t>(n), typed);
  }
  // The erase goes out whatever came back: on a terminal that did not
  // answer the character may still stand there.
  writeAll(outFd, CharsetProbe::kErase, monotonicMs() + waitMs);
  probe.finish(LineCharset::Sjis, typed);
  // A late or cut-off answer is dropped by the key decoder (it is a
  // terminal report), so what the probe still holds is passed on as typed.
  if (probe.watchingLate()) probe.endLate(typed);
  return probe.column();
}

// After a carriage return, one character: a narrow one ends in column 2.
constexpr int kNarrowColumn = 2;
// "┃" (U+2503), an East Asian ambiguous character.
constexpr std::string_view kAmbiguousRequest = "\r\xE2\x94\x83\x1b[6n";

}  // namespace

TerminalCharset askTerminalCharset(int inFd, int outFd, int waitMs, std::string& typed) {
  // "é" in UTF-8: one column on a UTF-8 terminal, two half-width katakana
  // on a Shift-JIS one.
  int column = askColumn(inFd, outFd, CharsetProbe::kRequest, waitMs, typed);
  if (column == 0) return TerminalCharset::Unknown;
  return column == kNarrowColumn ? TerminalCharset::Utf8 : TerminalCharset::ShiftJis;
}

AmbiguousWidth askAmbiguousWidth(int inFd, int outFd, int waitMs, std::string& typed) {
  int column = askColumn(inFd, outFd, kAmbiguousRequest, waitMs, typed);
  return column > kNarrowColumn ? AmbiguousWidth::Wide : AmbiguousWidth::Narrow;
}

}  // namespace velt::platform
