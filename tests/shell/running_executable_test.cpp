/*
 * Checks that running_executable() gives this test program's own file: an absolute path to a
 * regular file, not a symlink, named as the test binary.
 */
#include "shell/core/running_executable.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace tallowick::shell {
namespace {

namespace fs = std::filesystem;

TEST(RunningExecutable, IsTheResolvedPathOfThisProgram) {
  const auto self = running_executable();
  ASSERT_TRUE(self) << self.error();
  EXPECT_TRUE(self->is_absolute());
  EXPECT_FALSE(fs::is_symlink(*self));
  EXPECT_TRUE(fs::is_regular_file(*self));
  EXPECT_EQ(self->filename(), "tallowick_shell_tests");
}

}  // namespace
}  // namespace tallowick::shell
