#include "shell/download_name.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tallowick::shell {
namespace {

namespace fs = std::filesystem;

struct DownloadName : ::testing::Test {
  DownloadName() {
    folder = fs::temp_directory_path() /
             ("tallowick-downloads-" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~DownloadName() override { fs::remove_all(folder); }
  void touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
  fs::path folder;
};

TEST_F(DownloadName, KeepsOnlyTheBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"modbus-log-2024-01-02T03-04-05.csv", "modbus-log-2024-01-02T03-04-05.csv"},
      {"../../etc/passwd", "passwd"},
      {"/tmp/evil.sh", "evil.sh"},
      {"dir\\win.txt", "win.txt"},
      {"", "download"},
      {"..", "download"},
      {"a/b/", "download"},
      {"line\nbreak.csv", "linebreak.csv"},
  };
  for (const auto& [suggested, name] : cases) {
    EXPECT_EQ(download_destination(folder, suggested), folder / name) << suggested;
  }
}

TEST_F(DownloadName, NeverOverwrites) {
  touch("log.csv");
  EXPECT_EQ(download_destination(folder, "log.csv"), folder / "log (1).csv");
  touch("log (1).csv");
  EXPECT_EQ(download_destination(folder, "log.csv"), folder / "log (2).csv");
  touch("README");
  EXPECT_EQ(download_destination(folder, "README"), folder / "README (1)");
  touch(".hidden");
  EXPECT_EQ(download_destination(folder, ".hidden"), folder / ".hidden (1)");
}

}  // namespace
}  // namespace tallowick::shell
