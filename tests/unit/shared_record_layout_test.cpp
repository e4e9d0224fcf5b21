// Byte layouts of the shared records: each fixture is built by hand with
// values at the documented offsets, decoded, checked field by field, and
// encoded back to the same bytes (reserved bytes included).
#include <gtest/gtest.h>

#include <array>

#include "shared/access_record.h"
#include "shared/board_entry.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/menu_entry.h"
#include "shared/message_record.h"
#include "shared/rights_table.h"
#include "shared/signup_records.h"
#include "shared/velt_log.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::put16;
using testing::putText;

// The vector must hold at least R::kSize bytes; the span takes the pointer and the fixed size
// without looking at the vector's length.
template <typename R>
R decodeBytes(const Bytes& b) {
  return R::decode(std::span<const uint8_t, R::kSize>(b.data(), R::kSize));
}

// The buffer starts zeroed, so a byte that encode skips comes out as 0 and differs from a non-zero
// source.
template <typename R>
Bytes encodeBytes(const R& r) {
  std::array<uint8_t, R::kSize> out{};
  r.encode(out);
  return Bytes(out.begin(), out.end());
}

// The size is asserted first because decodeBytes would read past a shorter vector. A failed ASSERT
// returns from this helper, not from the test that called it.
template <typename R>
void expectRoundTrips(const Bytes& b) {
  ASSERT_EQ(b.size(), R::kSize);
  EXPECT_EQ(encodeBytes(decodeBytes<R>(b)), b);
}

// Empty on purpose: a typed suite needs a class template to hang the tests on, and the tests run
// once for each type in the list below.
template <typename R>
class SharedRecordRoundTrip : public ::testing::Test {};

using RecordTypes = ::testing::Types<MemberRecord, PersonalRecord, MenuEntry, BoardEntry, RightsRow,
                                     SignupItem, SignupForm, MessageRecord, AccessRecord, VeltLog>;
TYPED_TEST_SUITE(SharedRecordRoundTrip, RecordTypes);

TYPED_TEST(SharedRecordRoundTrip, EveryByteSurvivesDecodeAndEncode) {
  // Two different patterns and an all-0xFF image go through each type. In the last one text fields
  // have no terminator and a signed value is negative, and the bytes must still come back the
  // same.
  expectRoundTrips<TypeParam>(testing::patternBytes(TypeParam::kSize, 1));
  expectRoundTrips<TypeParam>(testing::patternBytes(TypeParam::kSize, 200));
  expectRoundTrips<TypeParam>(Bytes(TypeParam::kSize, 0xFF));
  // A default-constructed record must encode to zeros, so a new field needs an initial value of
  // zero, reserved fields included.
  EXPECT_EQ(encodeBytes(TypeParam{}), Bytes(TypeParam::kSize, 0));
}

TEST(SharedRecordLayout, MemberRecord) {
  Bytes b(64, 0);
  putText(b, 0, "SYSOP");
  putText(b, 10, "PASS");
  // The name is given as Shift-JIS bytes, and fixedString is expected to return them unconverted.
  putText(b, 20, "\x8A\xC7\x97\x9D\x8E\xD2");  // "管理者"
  // Seven login bytes from 40 are followed directly by three logout bytes from 47. The values
  // differ, so a shift by one byte shows.
  for (int i = 0; i < 7; ++i) b[40 + i] = static_cast<uint8_t>(96 + i);
  b[47] = 23, b[48] = 59, b[49] = 58;
  put16(b, 50, 0x0203);
  put16(b, 52, 9);
  b[54] = 20;
  b[55] = kOptionColour | kOptionTenKey;
  // The first and last of the four reserved bytes, to pin both ends of the field.
  b[56] = 0xDE, b[59] = 0xAD;
  put16(b, 60, kClassSysop);
  put16(b, 62, 0x1234);
  MemberRecord m = decodeBytes<MemberRecord>(b);
  EXPECT_EQ(fixedString(m.id), "SYSOP");
  EXPECT_EQ(fixedString(m.password), "PASS");
  EXPECT_EQ(fixedString(m.logName), "\x8A\xC7\x97\x9D\x8E\xD2");
  EXPECT_EQ(m.lastLogin[0], 96);
  EXPECT_EQ(m.lastLogin[6], 102);
  EXPECT_EQ(m.lastLogout[0], 23);
  EXPECT_EQ(m.lastLogout[2], 58);
  EXPECT_EQ(m.memberNo, 0x0203);
  EXPECT_EQ(m.level, 9);
  EXPECT_EQ(m.stopLines, 20);
  // The fixture writes named constants and the checks use plain numbers, here and for the rights,
  // so a changed constant fails instead of silently altering the file format.
  EXPECT_EQ(m.options, 0x05);
  EXPECT_EQ(m.reserved56[0], 0xDE);
  EXPECT_EQ(m.reserved56[3], 0xAD);
  EXPECT_EQ(m.rights, 0x4080);
  EXPECT_EQ(m.signupNo, 0x1234);
  expectRoundTrips<MemberRecord>(b);
}

TEST(SharedRecordLayout, PersonalRecord) {
  Bytes b(256, 0);
  put16(b, 0, 0x0102);
  // The read pointers are 60 words, so the last, index 59, is at 118 and the reserved bytes start
  // at 120.
  put16(b, 2 * 59, 0xFFEE);
  b[120] = 0x42;
  b[188] = 3;
  b[189] = 0x99;
  // -2 as a signed 32-bit little-endian value at 190.
  b[190] = 0xFE, b[191] = 0xFF, b[192] = 0xFF, b[193] = 0xFF;
  // The last byte of the record is index 255 - 194 = 61 of the final reserved field.
  b[255] = 0x77;
  PersonalRecord p = decodeBytes<PersonalRecord>(b);
  EXPECT_EQ(p.readPointers[0], 0x0102);
  EXPECT_EQ(p.readPointers[59], 0xFFEE);
  EXPECT_EQ(p.reserved120[0], 0x42);
  EXPECT_EQ(p.defaultProtocol, 3);
  EXPECT_EQ(p.gamePoints, -2);
  EXPECT_EQ(p.reserved194[61], 0x77);
  expectRoundTrips<PersonalRecord>(b);
  // Four different bytes show the order on encoding: the low byte 0x04 at 190, the high byte 0x01
  // at 193.
  p.gamePoints = 0x01020304;
  Bytes e = encodeBytes(p);
  EXPECT_EQ(e[190], 0x04);
  EXPECT_EQ(e[193], 0x01);
}

TEST(SharedRecordLayout, MenuEntry) {
  Bytes b(64, 0);
  putText(b, 0, "TOP MENU");
  put16(b, 20, kAccessSysopOrGuest);
  put16(b, 22, kKindBoard);
  b[24] = 7;
  // The fifteen jump targets fill bytes 25 to 39, right up to the board number at 40, so no
  // padding may come between them.
  for (int i = 0; i < 15; ++i) b[25 + i] = static_cast<uint8_t>(i + 1);
  put16(b, 40, 59);
  putText(b, 42, "NEWS");
  putText(b, 52, "HELPFILE");
  MenuEntry e = decodeBytes<MenuEntry>(b);
  EXPECT_EQ(fixedString(e.menuName), "TOP MENU");
  EXPECT_TRUE(e.defined());
  EXPECT_EQ(e.accessMask, 0xF000);
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(e.returnTo, 7);
  EXPECT_EQ(e.jumpTarget[0], 1);
  EXPECT_EQ(e.jumpTarget[14], 15);
  EXPECT_EQ(e.boardNo, 59);
  EXPECT_EQ(fixedString(e.jumpName), "NEWS");
  EXPECT_EQ(fixedString(e.menuArgument), "HELPFILE");
  expectRoundTrips<MenuEntry>(b);
}

TEST(SharedRecordLayout, BoardEntry) {
  Bytes b(128, 0);
  putText(b, 0, "NEWS");
  putText(b, 30, "News board");
  // Offsets 70 and 109 are the two ends of a 40-byte reserved field.
  b[70] = 0x11, b[109] = 0x22;
  put16(b, 110, 0x02F3);
  put16(b, 112, 2);
  b[114] = 0x33, b[127] = 0x44;
  BoardEntry e = decodeBytes<BoardEntry>(b);
  EXPECT_TRUE(e.exists());
  EXPECT_EQ(fixedString(e.baseName), "NEWS");
  EXPECT_EQ(fixedString(e.boardName), "News board");
  EXPECT_EQ(e.reserved70[0], 0x11);
  EXPECT_EQ(e.reserved70[39], 0x22);
  EXPECT_EQ(e.opMask, 0x02F3);
  EXPECT_EQ(e.pathNumber, 2);
  EXPECT_EQ(e.reserved114[13], 0x44);
  expectRoundTrips<BoardEntry>(b);
  // A name but no base name: no board.
  Bytes unnamed(128, 0);
  putText(unnamed, 30, "Orphan");
  // Existence follows the base name, not the display name shown to users.
  EXPECT_FALSE(decodeBytes<BoardEntry>(unnamed).exists());
}

TEST(SharedRecordLayout, RightsRow) {
  Bytes b(128, 0);
  put16(b, 2 * 4, 0xFF03);
  put16(b, 2 * 59, 0x0800);
  b[120] = 0xAB;
  RightsRow r = decodeBytes<RightsRow>(b);
  EXPECT_EQ(r.boardRights[4], 0xFF03);
  EXPECT_EQ(r.boardRights[59], 0x0800);
  EXPECT_EQ(r.boardRights[5], 0);
  EXPECT_EQ(r.reserved120[0], 0xAB);
  // rightsWord reads from the undecoded row, and its results must agree with the decoded fields
  // above.
  std::span<const uint8_t, 128> raw(b.data(), 128);
  EXPECT_EQ(rightsWord(raw, 4), 0xFF03);
  EXPECT_EQ(rightsWord(raw, 59), 0x0800);
  // Index 60 would land on byte 120, which holds 0xAB here. Without a range check the result would
  // be 0x00AB instead of 0.
  EXPECT_EQ(rightsWord(raw, 60), 0);
  EXPECT_EQ(rightsWord(raw, -1), 0);
  expectRoundTrips<RightsRow>(b);
}

TEST(SharedRecordLayout, SignupItem) {
  Bytes b(256, 0);
  b[0] = 0x01;
  put16(b, 2, 30);
  putText(b, 4, "Name");
  putText(b, 44, "Your name?");
  // The two messages are 80 bytes each, from 44 and from 124. The six-byte id header then runs
  // from 204 to 209, and the notify id starts at 210.
  putText(b, 124, "(full name)");
  putText(b, 204, "NEW");
  putText(b, 210, "SYSOP");
  put16(b, 220, 3);
  put16(b, 222, kClassGeneral | kRightsExtension1);
  b[255] = 0x66;
  SignupItem s = decodeBytes<SignupItem>(b);
  EXPECT_EQ(s.reserved0[0], 1);
  EXPECT_EQ(s.answerSize, 30);
  EXPECT_EQ(fixedString(s.itemName), "Name");
  EXPECT_EQ(fixedString(s.message1), "Your name?");
  EXPECT_EQ(fixedString(s.message2), "(full name)");
  EXPECT_EQ(fixedString(s.idHeader), "NEW");
  EXPECT_EQ(fixedString(s.notifyId), "SYSOP");
  EXPECT_EQ(s.signupLevel, 3);
  // The class and the extension share one word: the two constants combine to 0x0104.
  EXPECT_EQ(s.signupRights, 0x0104);
  EXPECT_EQ(s.reserved224[31], 0x66);
  expectRoundTrips<SignupItem>(b);
}

TEST(SharedRecordLayout, SignupForm) {
  Bytes b(1024, 0);
  putText(b, 0, "NEW0001");
  // The form begins with a whole 64-byte member record, so the member number is at 50 as it is
  // there. The answers take the other 1024 - 64 = 960 bytes.
  put16(b, 50, 17);
  putText(b, 64, "Taro");
  b[1023] = 0x01;
  SignupForm f = decodeBytes<SignupForm>(b);
  EXPECT_EQ(fixedString(f.member.id), "NEW0001");
  EXPECT_EQ(f.member.memberNo, 17);
  EXPECT_EQ(f.answers[0], 'T');
  EXPECT_EQ(f.answers[959], 0x01);
  expectRoundTrips<SignupForm>(b);
}

TEST(SharedRecordLayout, MessageRecord) {
  Bytes b(128, 0);
  // The title takes 51 bytes, which leaves later numbers at odd offsets, such as the flags at 89
  // and the text offset at 91. A plain struct with natural alignment would not match this layout.
  for (int i = 0; i < 51; ++i) b[i] = 'T';  // a title filling its whole field
  b[51] = 1;
  for (int i = 0; i < 7; ++i) b[52 + i] = static_cast<uint8_t>(10 + i);
  putText(b, 59, "System");
  putText(b, 69, "\x83\x56\x83\x58\x83\x65\x83\x80");  // "システム"
  put16(b, 89, kMessageHasFile | kMessageRead);
  b[91] = 0x78, b[92] = 0x56, b[93] = 0x34, b[94] = 0x12;
  // Low byte first this is 0x00010010, or 65552, a length that would be cut to 16 if it were read
  // as 16 bits.
  b[95] = 0x10, b[96] = 0x00, b[97] = 0x01, b[98] = 0x00;
  // Must come back as the largest unsigned 32-bit value and not as -1.
  b[99] = 0xFF, b[100] = 0xFF, b[101] = 0xFF, b[102] = 0xFF;
  // Twelve characters in a field of thirteen bytes, 103 to 115, leave room for one terminator
  // before the file time at 116.
  putText(b, 103, "ABCDEFGH.LZH");
  b[116] = 0x01, b[117] = 0x02, b[118] = 0x03, b[119] = 0x04;
  put16(b, 120, 12);
  put16(b, 122, 345);
  put16(b, 124, 6);
  put16(b, 126, 7);
  MessageRecord m = decodeBytes<MessageRecord>(b);
  EXPECT_EQ(fixedString(m.title), std::string(51, 'T'));
  EXPECT_EQ(m.written, 1);
  EXPECT_EQ(m.stamp[0], 10);
  EXPECT_EQ(m.stamp[6], 16);
  EXPECT_EQ(fixedString(m.writerId), "System");
  EXPECT_EQ(fixedString(m.writerName), "\x83\x56\x83\x58\x83\x65\x83\x80");
  EXPECT_EQ(m.flags, 0x8010);
  EXPECT_EQ(m.textOffset, 0x12345678u);
  EXPECT_EQ(m.textLength, 0x00010010u);
  EXPECT_EQ(m.fileLength, 0xFFFFFFFFu);
  EXPECT_EQ(fixedString(m.fileName), "ABCDEFGH.LZH");
  EXPECT_EQ(m.fileTime, 0x04030201u);
  EXPECT_EQ(m.replyTo, 12);
  EXPECT_EQ(m.downloads, 345);
  EXPECT_EQ(m.linkRecord, 6);
  EXPECT_EQ(m.linkMember, 7);
  expectRoundTrips<MessageRecord>(b);
}

TEST(SharedRecordLayout, AccessRecord) {
  Bytes b(64, 0);
  put16(b, 0, 3);
  putText(b, 2, "GUEST");
  putText(b, 12, "Visitor");
  // One run of ten values covers two fields: login takes 90 to 96 and logout the next three, so
  // logout[0] is 97.
  for (int i = 0; i < 10; ++i) b[32 + i] = static_cast<uint8_t>(90 + i);
  // The note has twenty bytes, 42 to 61, and the two reserved bytes after it end the record.
  putText(b, 42, "CONNECT 9600");
  b[62] = 0x12, b[63] = 0x34;
  AccessRecord a = decodeBytes<AccessRecord>(b);
  EXPECT_EQ(a.channel, 3);
  EXPECT_EQ(fixedString(a.id), "GUEST");
  EXPECT_EQ(fixedString(a.logName), "Visitor");
  EXPECT_EQ(a.login[0], 90);
  EXPECT_EQ(a.login[6], 96);
  EXPECT_EQ(a.logout[0], 97);
  EXPECT_EQ(a.logout[2], 99);
  EXPECT_EQ(fixedString(a.lineNote), "CONNECT 9600");
  EXPECT_EQ(a.reserved62[1], 0x34);
  expectRoundTrips<AccessRecord>(b);
}

TEST(SharedRecordLayout, VeltLog) {
  Bytes b(256, 0);
  // Close to the top of the 16-bit range, so a counter read as signed would give -2 and fail.
  put16(b, 0, 0xFFFE);
  b[2] = 96, b[3] = 12, b[4] = 31, b[5] = 2;
  // Marks both ends of the reserved part: 6 is its index 0 and 255 its index 249.
  b[6] = 0x01, b[255] = 0x02;
  VeltLog v = decodeBytes<VeltLog>(b);
  EXPECT_EQ(v.idCounter, 0xFFFE);
  EXPECT_EQ(v.lastRunDate[0], 96);
  EXPECT_EQ(v.lastRunDate[2], 31);
  EXPECT_EQ(v.lastRunDate[3], 2);
  EXPECT_EQ(v.reserved6[0], 1);
  EXPECT_EQ(v.reserved6[249], 2);
  expectRoundTrips<VeltLog>(b);
}

}  // namespace
}  // namespace velt
