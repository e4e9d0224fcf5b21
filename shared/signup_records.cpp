/*
 * Turns signup items and completed forms into fixed-size byte records and back, and keeps them in
 * two kinds of file. The item table is loaded and saved whole, and an answerSize of 0 ends it both
 * in memory and on disk. Forms are only appended, one record per call. The size limit offered
 * while editing ties the two together, since the answers of one form share a single record.
 */
#include "shared/signup_records.h"

#include <algorithm>
#include <array>

#include "platform/dos_file.h"
#include "shared/byte_order.h"
#include "shared/record_file.h"
#include "shared/table_file.h"

namespace velt {

using namespace bytes;

void SignupItem::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putBytes(p + 0, reserved0);
  putU16(p + 2, answerSize);
  putBytes(p + 4, itemName);
  putBytes(p + 44, message1);
  putBytes(p + 124, message2);
  putBytes(p + 204, idHeader);
  putBytes(p + 210, notifyId);
  putU16(p + 220, signupLevel);
  putU16(p + 222, signupRights);
  putBytes(p + 224, reserved224);
}

SignupItem SignupItem::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  SignupItem s;
  getBytes(s.reserved0, p + 0);
  s.answerSize = getU16(p + 2);
  getBytes(s.itemName, p + 4);
  getBytes(s.message1, p + 44);
  getBytes(s.message2, p + 124);
  getBytes(s.idHeader, p + 204);
  getBytes(s.notifyId, p + 210);
  s.signupLevel = getU16(p + 220);
  s.signupRights = getU16(p + 222);
  getBytes(s.reserved224, p + 224);
  return s;
}

void SignupForm::encode(std::span<uint8_t, kSize> out) const {
  member.encode(out.first<MemberRecord::kSize>());
  putBytes(out.data() + MemberRecord::kSize, answers);
}

SignupForm SignupForm::decode(std::span<const uint8_t, kSize> in) {
  SignupForm f;
  f.member = MemberRecord::decode(in.first<MemberRecord::kSize>());
  getBytes(f.answers, in.data() + MemberRecord::kSize);
  return f;
}

int loadSignupItems(const std::string& path, std::span<SignupItem, kMaxSignupItems> items) {
  // Slots the file does not fill keep answerSize 0, which countSignupItems takes as the end of the
  // list.
  std::fill(items.begin(), items.end(), SignupItem{});
  return readTable(path, SignupItem::kSize, items.size(), [&](size_t k, std::span<const uint8_t> b) {
    items[k] = SignupItem::decode(b.first<SignupItem::kSize>());
  });
}

// Sizes 5, 0, 7 give 1: an item behind a gap is not counted, so saveSignupItems does not write it.
int countSignupItems(std::span<const SignupItem> items) {
  int n = 0;
  while (n < static_cast<int>(items.size()) && items[n].answerSize != 0) ++n;
  return n;
}

int saveSignupItems(const std::string& path, std::span<const SignupItem> items) {
  int n = countSignupItems(items);
  // A file that is already absent counts as success; only a failed remove gives -1.
  if (n == 0) return (dos::exists(path) && dos::remove(path) != 0) ? -1 : 0;
  return writeTable(path, SignupItem::kSize, static_cast<size_t>(n),
                    [&](size_t k, std::span<uint8_t> b) { items[k].encode(b.first<SignupItem::kSize>()); });
}

// With four other items of 200, used is 1 + 4 * 201 = 805, which leaves 959 - 805 = 154.
int signupSizeLimit(std::span<const SignupItem> items, size_t edited) {
  int used = 1;  // the edited item's terminator
  for (size_t i = 0; i < items.size(); ++i)
    if (i != edited && items[i].answerSize != 0) used += items[i].answerSize + 1;
  return std::clamp(kSignupAnswerRoom - used, 0, kMaxAnswerSize);
}

int appendSignupForm(const std::string& path, const SignupForm& form) {
  int h = dos::open(path, dos::OpenMode::ReadWrite);
  if (h < 0) h = dos::create(path);
  if (h < 0) return -1;
  uint32_t k = recordCount(h, SignupForm::kSize);
  std::array<uint8_t, SignupForm::kSize> image{};
  form.encode(image);
  // The record number is cast to 16 bits below; without this test 65536 would become 0 and
  // overwrite the first form.
  bool ok = k <= 0xFFFF &&
            writeRecord(h, image.data(), static_cast<uint16_t>(k), SignupForm::kSize) ==
                static_cast<int32_t>(SignupForm::kSize);
  // The close stands first so that it runs even after a failed write; its own failure also gives
  // -1.
  ok = (dos::close(h) == 0) && ok;
  return ok ? static_cast<int>(k) : -1;
}

}  // namespace velt
