/*
 * Drives the utility's menus by sending keys and waiting for the text they bring up. The member
 * and save sequences build on step and share the caller's terminal session. A fatal assertion
 * returns only from the helper it stands in, so callers wrap these in ASSERT_NO_FATAL_FAILURE to
 * stop too.
 */
#include "tests/integration/hostcfg_steps.h"

#include <gtest/gtest.h>

namespace velt::itest {

::testing::AssertionResult step(PtyProgram& cfg, const std::string& keys, const std::string& screen) {
  if (!keys.empty()) cfg.send(keys);
  for (const std::string& text : {screen, std::string("番号")})
    if (!cfg.expect(text))
      return ::testing::AssertionFailure() << "never saw " << ::testing::PrintToString(text) << " after "
                                           << ::testing::PrintToString(keys) << " in\n" << cfg.output();
  return ::testing::AssertionSuccess();
}

void typeNewMember(PtyProgram& cfg, const std::string& id, const std::string& password, const std::string& logName) {
  cfg.send("2\r");
  ASSERT_TRUE(cfg.expect("　会員データ"));
  ASSERT_TRUE(step(cfg, "", "一般ユーザー<---:---:---:--->"));
  // The ID first; after each field the selector moves on to the next one.
  cfg.send("2");
  // The first Enter confirms the 2 typed above; the later ones open the field the selector has
  // moved to.
  for (const std::string& field : {id, password, logName}) {
    cfg.send("\r");
    ASSERT_TRUE(cfg.expect("_]")) << cfg.output();
    ASSERT_TRUE(step(cfg, field + "\r", "[" + field + "]"));
  }
}

void addMember(PtyProgram& cfg, const std::string& id, const std::string& password, const std::string& logName) {
  ASSERT_NO_FATAL_FAILURE(typeNewMember(cfg, id, password, logName));
  ASSERT_TRUE(step(cfg, "1\r", "　会員データ設定"));
}

void saveAll(PtyProgram& cfg) {
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("2\r");
  // The next Enter accepts the name offered, so wait until it shows.
  ASSERT_TRUE(cfg.expect("VELT.CFG"));
  cfg.send("\r");
}

void saveAllAndLeave(PtyProgram& cfg) {
  ASSERT_NO_FATAL_FAILURE(saveAll(cfg));
  EXPECT_EQ(cfg.wait(10000), 0) << cfg.output();
}

}  // namespace velt::itest
