/*
 * Tests parse_update_metadata, which turns an update server's JSON text and the running version
 * into an Expected holding either an Update or nothing. The cases cover two forms: url and
 * signature at the top level, or a platforms map whose linux-x86_64 entry is picked. They also
 * cover the version comparison that decides whether anything is offered, and the error texts for
 * malformed documents. update_metadata_json is checked on the parsed result.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/updater/update_metadata.h"

namespace tallowick::shell::updater {
namespace {

using nlohmann::json;

TEST(UpdateMetadata, ReadsTheDynamicForm) {
  // The leading v is dropped from version but kept in raw_json, which holds the document as
  // received.
  const auto update = parse_update_metadata(R"({"version": "v1.2.0", "notes": "Fixes",
      "pub_date": "2026-01-02T03:04:05Z", "url": "https://dl.example/t-1.2.0",
      "signature": "c2ln"})",
                                            "1.1.1");
  ASSERT_TRUE(update) << update.error();
  ASSERT_TRUE(update->has_value());
  const Update& u = **update;
  EXPECT_EQ(u.current_version, "1.1.1");
  EXPECT_EQ(u.version, "1.2.0");
  EXPECT_EQ(u.date, "2026-01-02T03:04:05Z");
  EXPECT_EQ(u.body, "Fixes");
  EXPECT_EQ(u.download_url, "https://dl.example/t-1.2.0");
  EXPECT_EQ(u.signature, "c2ln");
  EXPECT_EQ(u.raw_json["notes"], "Fixes");

  // The rid is the second argument. url and signature do not appear in this JSON, since the whole
  // object must be equal.
  EXPECT_EQ(update_metadata_json(u, 7), json::parse(R"({"rid": 7, "currentVersion": "1.1.1",
      "version": "1.2.0", "date": "2026-01-02T03:04:05Z", "body": "Fixes",
      "rawJson": {"version": "v1.2.0", "notes": "Fixes", "pub_date": "2026-01-02T03:04:05Z",
                  "url": "https://dl.example/t-1.2.0", "signature": "c2ln"}})"));
}

TEST(UpdateMetadata, ReadsTheStaticFormForThisPlatform) {
  // Only the linux-x86_64 entry is read; the windows one does not matter.
  const auto update = parse_update_metadata(R"({"version": "1.1.2", "platforms": {
      "windows-x86_64": {"url": "https://dl.example/win", "signature": "d2lu"},
      "linux-x86_64": {"url": "https://dl.example/linux", "signature": "bGlu"}}})",
                                            "1.1.1");
  ASSERT_TRUE(update) << update.error();
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ((*update)->download_url, "https://dl.example/linux");
  EXPECT_EQ((*update)->signature, "bGlu");
  // Without notes or pub_date, date and body are empty and become JSON null.
  EXPECT_FALSE((*update)->date);
  EXPECT_FALSE((*update)->body);
  const auto metadata = update_metadata_json(**update, 1);
  EXPECT_TRUE(metadata["date"].is_null());
  EXPECT_TRUE(metadata["body"].is_null());
}

TEST(UpdateMetadata, OffersOnlyNewerVersions) {
  // Build metadata after + does not make a version newer. A pre-release sorts below its release,
  // so 1.1.1-rc.1 loses to 1.1.1 while 1.2.0-beta.1 beats 1.1.1. A leading v is accepted on both
  // sides.
  const struct {
    const char* remote;
    const char* current;
    bool offered;
  } cases[] = {
      {"1.1.2", "1.1.1", true},        {"1.1.1", "1.1.1", false},
      {"1.1.0", "1.1.1", false},       {"1.1.1+other", "1.1.1", false},
      {"1.2.0-beta.1", "1.1.1", true}, {"1.1.1-rc.1", "1.1.1", false},
      {"1.1.1", "1.1.1-rc.1", true},   {"v2.0.0", "v1.1.1", true},
  };
  for (const auto& c : cases) {
    // An older answer need not carry this platform's entry.
    const json document = {
        {"version", c.remote}, {"url", "https://dl.example/x"}, {"signature", "c2ln"}};
    const auto update = parse_update_metadata(document.dump(), c.current);
    ASSERT_TRUE(update) << update.error();
    EXPECT_EQ(update->has_value(), c.offered) << c.remote << " vs " << c.current;
  }
  // An older version with an empty platforms map is not an error: nothing is offered, so no entry
  // is needed.
  const auto older = parse_update_metadata(R"({"version": "1.0.0", "platforms": {}})", "1.1.1");
  ASSERT_TRUE(older) << older.error();
  EXPECT_FALSE(older->has_value());
}

TEST(UpdateMetadata, RefusesBadDocuments) {
  const struct {
    const char* document;
    const char* error;
  } cases[] = {
      {"{not json", "invalid update metadata: not a JSON document"},
      {"", "invalid update metadata: not a JSON document"},
      {R"(["1.2.0"])", "invalid update metadata: expected a JSON object"},
      {R"({"url": "https://x", "signature": "s"})", "invalid update metadata: missing `version`"},
      {R"({"version": 2, "url": "https://x", "signature": "s"})",
       "invalid update metadata: `version` is not a text"},
      {R"({"version": "two", "url": "https://x", "signature": "s"})",
       "invalid update metadata: \"two\" is not a semantic version"},
      {R"({"version": "1.2.0", "signature": "s"})", "invalid update metadata: missing `url`"},
      {R"({"version": "1.2.0", "url": "https://x"})",
       "invalid update metadata: missing `signature`"},
      {R"({"version": "1.2.0", "url": "https://x", "signature": "s", "notes": 5})",
       "invalid update metadata: `notes` is not a text"},
      {R"({"version": "1.2.0", "url": "https://x", "signature": "s", "pub_date": []})",
       "invalid update metadata: `pub_date` is not a text"},
      {R"({"version": "1.2.0", "platforms": {"darwin-aarch64": {"url": "u", "signature": "s"}}})",
       "no platform entry for linux-x86_64"},
      {R"({"version": "1.2.0", "platforms": []})", "invalid update metadata: `platforms` is not"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
       "invalid update metadata: missing `signature` in platform entry linux-x86_64"},
  };
  for (const auto& c : cases) {
    const auto update = parse_update_metadata(c.document, "1.1.1");
    ASSERT_FALSE(update) << c.document;
    // rfind at 0 is a prefix test, so the `platforms` case checks only the start of its message.
    EXPECT_EQ(update.error().rfind(c.error, 0), 0u) << update.error();
  }
  // A current version that is not a semantic version fails as well.
  EXPECT_FALSE(parse_update_metadata(R"({"version": "1.2.0"})", "not-a-version"));
}

}  // namespace
}  // namespace tallowick::shell::updater
