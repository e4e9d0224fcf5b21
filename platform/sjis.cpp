#include "platform/sjis.h"

#include <cerrno>
#include <iterator>

#include "platform/pc98_box.h"

namespace velt::platform {

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Decodes one UTF-8 character that fills the whole buffer (iconv output, so
// well formed); -1 when it is not exactly one character.
int32_t decodeSingle(const char* s, int length) {
  if (length <= 0) return -1;
  auto b0 = static_cast<uint8_t>(s[0]);
  int need = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
  if (need + 1 != length) return -1;
  int32_t cp = need == 0 ? b0 : need == 1 ? (b0 & 0x1F) : need == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
  return cp;
}

bool isPrivateUse(char32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

// The PC-98 terminal's extended graphic characters that the map walk draws
// in its graphic mode: 0xEB 0x9F + t for map tile t, 0xEB 0xA9 for the
// walker. They are no Shift-JIS characters, so each becomes one character
// that every terminal shows two columns wide (the tile's two PC-98 columns),
// picked to keep the map readable:
//
//   code  tile        glyph
//   EB9F  0 sea       ～  U+FF5E  waves
//   EBA0  1 rock      ＾  U+FF3E  crags
//   EBA1  2 gate      冂  U+5182  an archway
//   EBA2  3 town      ＃  U+FF03  houses close together
//   EBA3  4 field     ．  U+FF0E  open ground
//   EBA4  5 road      　  U+3000  the open way (blank, as in text mode)
//   EBA5  6 bridge    ＝  U+FF1D  planks
//   EBA6  7 forest    Ｔ  U+FF34  a tree
//   EBA7  8 castle    凸  U+51F8  battlements
//   EBA8  9 village   〇  U+3007  a ring of huts
//   EBA9  walker      ＠  U+FF20  the one who walks
constexpr uint16_t kFirstMapCell = 0xEB9F;
constexpr char32_t kMapCells[] = {U'～', U'＾', U'冂', U'＃', U'．', U'　', U'＝', U'Ｔ', U'凸', U'〇', U'＠'};

char32_t mapCellCharacter(uint16_t code) {
  if (code < kFirstMapCell || code >= kFirstMapCell + std::size(kMapCells)) return 0;
  return kMapCells[code - kFirstMapCell];
}

}  // namespace

bool isWideCharacter(char32_t cp) {
  struct Range {
    char32_t first, last;
  };
  // East Asian Wide and Fullwidth blocks that Shift-JIS text can reach.
  static constexpr Range kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
  };
  for (const auto& r : kWide)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}

IconvHandle::IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

IconvHandle::~IconvHandle() {
  if (valid()) iconv_close(cd_);
}

IconvHandle::IconvHandle(IconvHandle&& other) noexcept : cd_(other.cd_) { other.cd_ = kNoIconv; }

IconvHandle& IconvHandle::operator=(IconvHandle&& other) noexcept {
  if (this != &other) {
    if (valid()) iconv_close(cd_);
    cd_ = other.cd_;
    other.cd_ = kNoIconv;
  }
  return *this;
}

int IconvHandle::convert(const char* in, size_t inLength, char* out, size_t outSize) {
  if (!valid()) return -1;
  char* inPtr = const_cast<char*>(in);
  char* outPtr = out;
  size_t inLeft = inLength;
  size_t outLeft = outSize;
  size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
  if (r == static_cast<size_t>(-1) || inLeft != 0) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return -1;
  }
  return static_cast<int>(outSize - outLeft);
}

// ---------------------------------------------------------------- SJIS -> UTF-8

SjisToUtf8::SjisToUtf8(AmbiguousWidth width) : width_(width), toUtf8_("UTF-8", "CP932") {}

void SjisToUtf8::feed(const uint8_t* bytes, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) feed(bytes[i], out);
}

void SjisToUtf8::feed(uint8_t byte, std::string& out) {
  if (lead_) {
    uint8_t lead = lead_;
    lead_ = 0;
    if (isSjisTrail(byte)) {
      pair(lead, byte, out);
      return;
    }
    // A lead byte without its trail byte: show it, then take this byte on
    // its own (it may be plain text or a control).
    out += '?';
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (isSjisLead(byte)) {
    lead_ = byte;
  } else if (byte >= 0xA1 && byte <= 0xDF) {
    appendUtf8(out, U'\uFF61' + (byte - 0xA1));  // half-width katakana
  } else {
    out += '?';  // 0x80, 0xA0, 0xFD-0xFF
  }
}

void SjisToUtf8::finish(std::string& out) {
  if (!lead_) return;
  lead_ = 0;
  out += '?';
}

void SjisToUtf8::pair(uint8_t lead, uint8_t trail, std::string& out) {
  const auto code = static_cast<uint16_t>(lead << 8 | trail);
  char32_t cp;
  if (auto box = pc98BoxCharacter(code)) {
    cp = *box;
  } else if (char32_t cell = mapCellCharacter(code)) {
    cp = cell;
  } else {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char buf[8];
    int n = toUtf8_.convert(in, 2, buf, sizeof buf);
    int32_t decoded = decodeSingle(buf, n);
    if (decoded < 0) {
      out += "??";
      return;
    }
    cp = static_cast<char32_t>(decoded);
  }
  // User-defined codes have no glyph on any terminal.
  if (isPrivateUse(cp)) {
    out += "??";
    return;
  }
  appendUtf8(out, cp);
  if (width_ == AmbiguousWidth::Wide || isWideCharacter(cp)) return;
  appendUtf8(out, cp >= 0x2500 && cp <= 0x257F ? boxContinuation(cp) : U' ');
}

// ---------------------------------------------------------------- UTF-8 -> SJIS

Utf8ToSjis::Utf8ToSjis() : toSjis_("CP932", "UTF-8") {}

void Utf8ToSjis::feed(const uint8_t* bytes, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) feed(bytes[i], out);
}

void Utf8ToSjis::feed(uint8_t byte, std::string& out) {
  if (need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      cp_ = (cp_ << 6) | (byte & 0x3F);
      if (--need_ == 0) {
        bool valid = cp_ >= min_ && cp_ <= 0x10FFFF && !(cp_ >= 0xD800 && cp_ <= 0xDFFF);
        if (valid) emit(cp_, out);
      }
      return;
    }
    need_ = 0;  // cut short: drop it and read this byte afresh
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    cp_ = byte & 0x1F;
    min_ = 0x80;
    need_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    cp_ = byte & 0x0F;
    min_ = 0x800;
    need_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    cp_ = byte & 0x07;
    min_ = 0x10000;
    need_ = 3;
  }
  // Anything else (stray continuation, 0xC0/0xC1, 0xF5-0xFF) is dropped.
}

void Utf8ToSjis::emit(char32_t cp, std::string& out) {
  if (cp >= 0xFF61 && cp <= 0xFF9F) {
    out += static_cast<char>(0xA1 + (cp - 0xFF61));
    return;
  }
  std::string utf8;
  appendUtf8(utf8, cp);
  char buf[8];
  int n = toSjis_.convert(utf8.data(), utf8.size(), buf, sizeof buf);
  if (n > 0) out.append(buf, static_cast<size_t>(n));
}

std::string sjisToUtf8(const std::string& sjis, AmbiguousWidth width) {
  SjisToUtf8 t(width);
  std::string out;
  t.feed(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size(), out);
  t.finish(out);
  return out;
}

std::string utf8ToSjis(const std::string& utf8) {
  Utf8ToSjis t;
  std::string out;
  t.feed(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), out);
  return out;
}

}  // namespace velt::platform
