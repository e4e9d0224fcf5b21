#include "tests/integration/hostcfg_steps.h"

#include <gtest/gtest.h>

namespace velt::itest {

void addMember(PtyProgram& cfg, const std::string& id, const std::string& password, const std::string& logName) {
  cfg.send("2\r");
  ASSERT_TRUE(cfg.expect("　会員データ"));
  ASSERT_TRUE(cfg.expect("一般ユーザー<---:---:---:--->"));
  ASSERT_TRUE(cfg.expect("番号"));
  // The ID first; after each field the selector moves on to the next one.
  cfg.send("2");
  for (const std::string& field : {id, password, logName}) {
    cfg.send("\r");
    ASSERT_TRUE(cfg.expect("_]")) << cfg.output();
    cfg.send(field + "\r");
    ASSERT_TRUE(cfg.expect("[" + field + "]"));
    ASSERT_TRUE(cfg.expect("番号"));
  }
  cfg.send("1\r");
  ASSERT_TRUE(cfg.expect("　会員データ設定"));
  ASSERT_TRUE(cfg.expect("番号"));
}

void saveAllAndLeave(PtyProgram& cfg) {
  cfg.send("0\r");
  ASSERT_TRUE(cfg.expect("　保存しますか？"));
  ASSERT_TRUE(cfg.expect("番号"));
  cfg.send("2\r");
  ASSERT_TRUE(cfg.expect("VELT.CFG"));
  cfg.send("\r");
  EXPECT_EQ(cfg.wait(10000), 0) << cfg.output();
}

}  // namespace velt::itest
