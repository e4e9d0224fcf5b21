// Choosing a member by ID: the case-blind lookup in list order and the
// question mail and member maintenance ask.
#include "tests/unit/support/menus_fixture.h"

#include "host/menus/member_lookup.h"

namespace velt {
namespace {

// Runs findMember directly and askMemberId on a simulated call, against a member list in which two
// IDs differ only in letter case. The log names "First", "Beta" and "Second" tell which record was
// hit, since the IDs alone can't. The ask() helper leaves the result in chosen and the caller's
// text in typed, and the tests read both after it returns.
class MenusMemberLookup : public test::CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    writeMembers({
        {"alpha", "", "First", 0, 0, 0, 0, 0x0004},
        {"BETA", "", "Beta", 1, 0, 0, 0, 0x0004},
        {"ALPHA", "", "Second", 2, 0, 0, 0, 0x0004},
    });
  }

  MemberRecord* chosen = nullptr;
  char typed[kMemberIdBuffer] = {};

  // Clears the last result, the logs and the match position together, so that neither an old
  // prompt nor an old record can pass for one of this run.
  void ask(const std::vector<test::Say>& script) {
    chosen = nullptr;
    sim.clearLogs();
    matchedTo = 0;
    startOnChannel1([this] { chosen = askMemberId(typed); });
    converse(script);
    ASSERT_TRUE(finish());
  }
};

TEST_F(MenusMemberLookup, FindMemberIgnoresCaseAndTakesTheFirstInListOrder) {
  struct Case {
    const char* id;
    const char* logName;  // nullptr: no member
  };
  const Case cases[] = {{"ALPHA", "First"}, {"Alpha", "First"}, {"beta", "Beta"},
                        {"", nullptr},      {"alph", nullptr},  {"alphaa", nullptr}};
  for (const Case& c : cases) {
    MemberRecord* m = findMember(c.id);
    if (c.logName == nullptr) {
      EXPECT_EQ(m, nullptr) << c.id;
    } else {
      ASSERT_NE(m, nullptr) << c.id;
      EXPECT_STREQ(m->logName, c.logName);
    }
  }
  memberList.moveToFront(memberList.findMember("ALPHA"));  // "alpha" and "ALPHA" match alike
  EXPECT_STREQ(findMember("alpha")->logName, "First");
  // The list is now First, Beta, Second, so two steps from the front reach "ALPHA", whose move to
  // the front makes it the first match.
  memberList.moveToFront(memberList.next(memberList.next(memberList.front())));
  EXPECT_STREQ(findMember("alpha")->logName, "Second");
}

TEST_F(MenusMemberLookup, AskMemberIdOffersTheIdListFirst) {
  static int listsShown;
  listsShown = 0;
  registerKind(kKindIdList, [](const MenuEntry&) { return ++listsShown; });
  ask({{"ＩＤの一覧を見ますか？(Yes/[No]):", "y\r"}, {"User_ID :", "beta\r"}});
  EXPECT_EQ(listsShown, 1);
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->id, "BETA");
  // The buffer keeps the caller's spelling, while the record has the stored one.
  EXPECT_STREQ(typed, "beta");
  EXPECT_NE(output().find("User_ID :________\b\b\b\b\b\b\b\bbeta\r\n"), std::string::npos);

  ask({{"(Yes/[No]):", "\r"}, {"User_ID :", "nobody\r"}});
  EXPECT_EQ(listsShown, 1);
  EXPECT_EQ(chosen, nullptr);

  ask({{"(Yes/[No]):", "n\r"}, {"User_ID :", "\r"}});
  EXPECT_EQ(chosen, nullptr);
  EXPECT_STREQ(typed, "");
}

TEST_F(MenusMemberLookup, AskMemberIdWithoutAnIdListStillAsks) {
  // The ID is cut to 8 characters, and "ALPHA123" matches nobody because a matching beginning is
  // not enough.
  ask({{"(Yes/[No]):", "yes\r"}, {"User_ID :", "ALPHA123456\r"}});
  EXPECT_EQ(chosen, nullptr);
  EXPECT_STREQ(typed, "ALPHA123");
}

}  // namespace
}  // namespace velt
