/*
 * Tests download_destination(folder, suggested), which turns a name offered by the page into a
 * path inside the download folder. It keeps only the last path component, drops leading dots and
 * line breaks, and falls back to "download" when nothing is left. It numbers the name when a file
 * already exists, and cuts it to 200 bytes without splitting a UTF-8 character. Each test gets its
 * own empty temporary folder, created by the fixture and removed afterwards.
 */
#include "shell/window/download_name.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tallowick::shell {
namespace {

namespace fs = std::filesystem;

struct DownloadName : ::testing::Test {
  DownloadName() {
    // The folder name includes the random seed and the test name, so tests do not share a folder.
    folder = fs::temp_directory_path() /
             ("tallowick-downloads-" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run under the same name before recreating the folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~DownloadName() override { fs::remove_all(folder); }
  // Writes one byte so that the name counts as taken.
  void touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
  fs::path folder;
};

// Backslashes split components too, and ".", ".." and a trailing slash leave no name, which gives
// "download".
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
      // No hidden files in the download folder.
      {".bashrc", "bashrc"},
      {"...log.csv", "log.csv"},
      {"../.ssh/.authorized_keys", "authorized_keys"},
      {".", "download"},
  };
  for (const auto& [suggested, name] : cases) {
    EXPECT_EQ(download_destination(folder, suggested), folder / name) << suggested;
  }
}

TEST_F(DownloadName, NeverOverwrites) {
  touch("log.csv");
  // The number goes before the extension and counts up past taken numbers.
  EXPECT_EQ(download_destination(folder, "log.csv"), folder / "log (1).csv");
  touch("log (1).csv");
  EXPECT_EQ(download_destination(folder, "log.csv"), folder / "log (2).csv");
  touch("README");
  EXPECT_EQ(download_destination(folder, "README"), folder / "README (1)");
  touch("hidden");
  // ".hidden" becomes "hidden", which exists, so it is numbered.
  EXPECT_EQ(download_destination(folder, ".hidden"), folder / "hidden (1)");
}

// 250 'a' + ".csv" is 254 bytes; keeping the 4-byte extension leaves 196 for the stem. With a
// leading "a", a 196-byte stem would split an é, so it is cut to 195. An extension too long to
// keep is cut along with the rest of the name, to 200 bytes.
TEST_F(DownloadName, CapsLongNamesAt200BytesOnACharacterBoundary) {
  const std::string e_acute = "\u00e9";  // two bytes
  std::string e_acutes;
  for (int i = 0; i < 150; ++i) e_acutes += e_acute;
  const struct {
    const char* name;
    std::string suggested;
    std::string kept;
  } cases[] = {
      {"stem cut, extension kept", std::string(250, 'a') + ".csv", std::string(196, 'a') + ".csv"},
      {"no extension", std::string(300, 'a'), std::string(200, 'a')},
      {"two-byte characters", e_acutes + ".csv", e_acutes.substr(0, 196) + ".csv"},
      {"a character across the limit", "a" + e_acutes + ".csv",
       "a" + e_acutes.substr(0, 194) + ".csv"},
      {"an extension too long to keep", "x." + std::string(300, 'e'), "x." + std::string(198, 'e')},
      {"exactly at the limit", std::string(196, 'b') + ".csv", std::string(196, 'b') + ".csv"},
  };
  for (const auto& c : cases) {
    const auto destination = download_destination(folder, c.suggested);
    EXPECT_EQ(destination, folder / c.kept) << c.name;
    EXPECT_LE(destination.filename().string().size(), 200u) << c.name;
  }

  // Numbered after the cut: a taken name still fits a file system's limit.
  touch(std::string(196, 'a') + ".csv");
  // The number is added to the stem that was already cut, which gives 204 bytes.
  EXPECT_EQ(download_destination(folder, std::string(250, 'a') + ".csv"),
            folder / (std::string(196, 'a') + " (1).csv"));
}

}  // namespace
}  // namespace tallowick::shell
