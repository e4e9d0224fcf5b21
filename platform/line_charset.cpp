/*
 * Carries bytes between host and caller, either unchanged or through one stateful translator per
 * direction, as translating() decides on each call. The translators are made anew by reset() on a
 * utf8 line, so a half character held in one ends there. After select() to sjis the old ones may
 * remain, unused by input and output.
 */
#include "platform/line_charset.h"

#include "platform/pc98_output.h"
#include "platform/sjis.h"

namespace velt::platform {

CallerCharset::CallerCharset(LineCharset charset) : charset_(charset) { reset(); }

// Defined here, where the translator types are complete; the header merely forward-declares them,
// and unique_ptr needs the full type to delete.
CallerCharset::~CallerCharset() = default;

void CallerCharset::reset() {
  binary_ = false;
  if (charset_ != LineCharset::Utf8) return;
  toCaller_ = std::make_unique<Pc98OutputTranslator>();
  fromCaller_ = std::make_unique<Utf8ToSjis>();
}

void CallerCharset::resetInput() {
  if (fromCaller_) fromCaller_->reset();
}

void CallerCharset::select(LineCharset charset) {
  charset_ = charset;
  reset();
}

void CallerCharset::output(uint8_t byte, std::string& out) {
  if (!translating()) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  toCaller_->feed(byte, out);
}

void CallerCharset::output(const uint8_t* bytes, size_t count, std::string& out) {
  if (!translating()) {
    out.append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  toCaller_->feed(bytes, count, out);
}

void CallerCharset::input(uint8_t byte, std::string& out) {
  if (!translating()) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  fromCaller_->feed(byte, out);
}

void CallerCharset::input(const uint8_t* bytes, size_t count, std::string& out) {
  if (!translating()) {
    out.append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  for (size_t i = 0; i < count; ++i) fromCaller_->feed(bytes[i], out);
}

void CallerCharset::setBinary(bool on, std::string& out) {
  if (on == binary_) return;
  // A line that began as sjis has no translators, so the charset test also guards these two
  // pointers.
  if (on && charset_ == LineCharset::Utf8) {
    toCaller_->finish(out);
    fromCaller_->reset();
  }
  binary_ = on;
}

}  // namespace velt::platform
