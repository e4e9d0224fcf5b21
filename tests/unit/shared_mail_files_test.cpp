#include "shared/mail_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/fixed_string.h"
#include "tests/unit/shared_test_support.h"

namespace velt {
namespace {

using testing::fileExists;
using testing::TempDir;
using testing::writeFile;

// Every file of the number: the inbox and sent list, the compaction journals
// and the staged copies a stopped compaction leaves; a neighbour's stay.
TEST(SharedMailFiles, RemovesEveryMailFileOfOneNumberOnly) {
  TempDir dir;
  EnvConfig env;
  setFixedString(env.mailPath, dir.prefix());
  EXPECT_EQ(mailFileBase(env, 7), dir.file("MAIL0007"));
  const std::vector<std::string> own = {"MAIL0007.IDX",     "MAIL0007.BBS",     "MAIL0007.MIL",
                                        "MAIL0007.CPI",     "MAIL0007.CPS",     "MAIL0007.IDX.$$$",
                                        "MAIL0007.BBS.$$$", "MAIL0007.MIL.$$$", "MAIL0007.CPI.$$$",
                                        "MAIL0007.CPS.$$$"};
  const std::vector<std::string> others = {"MAIL0070.IDX", "MAIL0017.MIL", "MAIL0070.CPI", "MAIL0017.IDX.$$$"};
  for (const std::vector<std::string>* names : {&own, &others})
    for (const std::string& name : *names) writeFile(dir.file(name), {1, 2, 3});
  EXPECT_EQ(removeMailFiles(env, 7), 0);
  for (const std::string& name : own) EXPECT_FALSE(fileExists(dir.file(name))) << name;
  for (const std::string& name : others) EXPECT_TRUE(fileExists(dir.file(name))) << name;
  EXPECT_EQ(removeMailFiles(env, 7), 0);  // nothing left: no error
}

}  // namespace
}  // namespace velt
