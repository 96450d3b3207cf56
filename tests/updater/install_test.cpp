/*
 * Tests replace_executable directly on a temporary directory. Each test gets its own directory,
 * named from the process id and the test name, holding only an old executable with mode 0750. A
 * success must leave the new content, the same mode and a single file. A failure must leave the
 * old file and nothing else.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/updater/install.h"
#include "test_signer.h"

namespace tallowick::shell::updater {
namespace {

namespace fs = std::filesystem;
using testing::as_bytes;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tallowick-install-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    target = dir / "tallowick";
    std::ofstream(target, std::ios::binary) << "old executable";
    fs::permissions(target, fs::perms(0750));
  }
  void TearDown() override { fs::remove_all(dir); }

  std::size_t files_in_dir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
  }

  fs::path dir;
  fs::path target;
};

TEST_F(Install, ReplacesTheFileKeepingItsMode) {
  // The length 17 keeps the embedded NUL and the two bytes after it, which a plain C string would
  // cut off. The 70000 bytes after them bring the total to 70017.
  const std::string update = std::string("new executable\0\x01\x02", 17) + std::string(70000, 'n');
  const auto installed = replace_executable(target, as_bytes(update));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(target), update);
  // 0750 is not a usual default mode, so matching it shows the mode was carried over.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0750));
  EXPECT_EQ(files_in_dir(), 1u);  // no temporary file left behind
}

TEST_F(Install, FailsCleanlyWhenTheTargetIsMissingOrNotAFile) {
  // A missing target fails with a message naming the install step.
  const auto missing = replace_executable(dir / "absent", as_bytes("x"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("failed to install the update to "), std::string::npos);
  // The directory itself as target must fail too, leaving the real file intact.
  const auto directory = replace_executable(dir, as_bytes("x"));
  ASSERT_FALSE(directory);
  EXPECT_EQ(read_file(target), "old executable");
  EXPECT_EQ(files_in_dir(), 1u);
}

}  // namespace
}  // namespace tallowick::shell::updater
