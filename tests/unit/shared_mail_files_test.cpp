#include "shared/mail_files.h"

#include <gtest/gtest.h>

#include "shared/fixed_string.h"
#include "tests/unit/shared_test_support.h"

namespace velt {
namespace {

using testing::fileExists;
using testing::TempDir;
using testing::writeFile;

TEST(SharedMailFiles, RemovesTheInboxAndTheSentListOfOneNumberOnly) {
  TempDir dir;
  EnvConfig env;
  setFixedString(env.mailPath, dir.prefix());
  EXPECT_EQ(mailFileBase(env, 7), dir.file("MAIL0007"));
  for (const char* name : {"MAIL0007.IDX", "MAIL0007.BBS", "MAIL0007.MIL", "MAIL0070.IDX", "MAIL0017.MIL"})
    writeFile(dir.file(name), {1, 2, 3});
  EXPECT_EQ(removeMailFiles(env, 7), 0);
  EXPECT_FALSE(fileExists(dir.file("MAIL0007.IDX")));
  EXPECT_FALSE(fileExists(dir.file("MAIL0007.BBS")));
  EXPECT_FALSE(fileExists(dir.file("MAIL0007.MIL")));
  EXPECT_TRUE(fileExists(dir.file("MAIL0070.IDX")));
  EXPECT_TRUE(fileExists(dir.file("MAIL0017.MIL")));
  EXPECT_EQ(removeMailFiles(env, 7), 0);  // nothing left: no error
}

}  // namespace
}  // namespace velt
