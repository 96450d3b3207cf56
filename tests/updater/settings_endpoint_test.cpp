/*
 * Tests how the updater settings JSON is read and how endpoint templates become URLs. Endpoints
 * keep their order, unknown keys such as "windows" are tolerated, and `pubkey` is taken as plain
 * text without being checked as a key. Endpoint building fills placeholders, whether written
 * plainly or percent-encoded, and refuses any address that is not https.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/updater/endpoint.h"
#include "shell/updater/updater_settings.h"

namespace tallowick::shell::updater {
namespace {

using nlohmann::json;

TEST(UpdaterSettings, ReadsEndpointsAndKeyInOrder) {
  const auto settings = parse_updater_settings(json::parse(R"({
      "endpoints": ["https://a.example/update/{{target}}", "https://b.example/u"],
      "pubkey": "REPLACE_WITH_YOUR_MINISIGN_PUBLIC_KEY",
      "windows": {"installMode": "passive"}})"));
  // The placeholder key is accepted here. It is refused later, when it is parsed for verification.
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints, (std::vector<std::string>{"https://a.example/update/{{target}}",
                                                           "https://b.example/u"}));
  EXPECT_EQ(settings->pubkey, "REPLACE_WITH_YOUR_MINISIGN_PUBLIC_KEY");
}

// Each case must fail with an error that begins "invalid updater settings: " and names the
// problem. The http case shows that the scheme is already checked while parsing settings.
TEST(UpdaterSettings, RefusesMissingOrIllTypedSettings) {
  const struct {
    const char* settings;
    const char* error;
  } cases[] = {
      {R"([])", "expected an object"},
      {R"({"pubkey": "k"})", "missing `endpoints`"},
      {R"({"endpoints": "https://a.example", "pubkey": "k"})", "list of texts"},
      {R"({"endpoints": [42], "pubkey": "k"})", "list of texts"},
      {R"({"endpoints": ["http://a.example/u"], "pubkey": "k"})", "not an https address"},
      {R"({"endpoints": ["https://a.example"]})", "missing `pubkey`"},
      {R"({"endpoints": ["https://a.example"], "pubkey": null})", "`pubkey` must be a text"},
  };
  for (const auto& c : cases) {
    const auto settings = parse_updater_settings(json::parse(c.settings));
    ASSERT_FALSE(settings) << c.settings;
    EXPECT_NE(settings.error().find(c.error), std::string::npos) << settings.error();
    EXPECT_EQ(settings.error().rfind("invalid updater settings: ", 0), 0u) << settings.error();
  }
}

TEST(Endpoint, FillsPlainAndPercentEncodedPlaceholders) {
  // The expected URLs assume this platform key, with target "linux" and arch "x86_64". The version
  // is the one passed to build_endpoint.
  EXPECT_EQ(platform_key(), "linux-x86_64");
  // These cases cover percent-encoded braces in upper and lower case, mixing both spellings, a
  // repeated placeholder, a template without placeholders that stays unchanged, and an upper-case
  // scheme.
  const struct {
    const char* templ;
    const char* url;
  } cases[] = {
      {"https://u.example/update/{{target}}/{{arch}}/{{current_version}}",
       "https://u.example/update/linux/x86_64/1.1.1"},
      {"https://u.example/update/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D",
       "https://u.example/update/linux/x86_64/1.1.1"},
      {"https://u.example/u?t=%7b%7btarget%7d%7d&v={{current_version}}&again={{target}}",
       "https://u.example/u?t=linux&v=1.1.1&again=linux"},
      {"https://u.example/latest.json", "https://u.example/latest.json"},
      {"HTTPS://u.example/{{arch}}", "HTTPS://u.example/x86_64"},
  };
  for (const auto& c : cases) {
    const auto url = build_endpoint(c.templ, "1.1.1");
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(*url, c.url);
  }
}

// These cover other schemes, an empty host, no scheme at all, an empty template and a scheme with
// extra letters. All must give the same message.
TEST(Endpoint, RefusesAnythingButHttps) {
  for (const char* templ :
       {"http://u.example/update/{{target}}", "ftp://u.example/x", "file:///etc/passwd",
        "https:///no-host", "u.example/update", "", "httpsx://u.example/"}) {
    const auto url = build_endpoint(templ, "1.1.1");
    ASSERT_FALSE(url) << templ;
    EXPECT_NE(url.error().find("not an https address"), std::string::npos) << url.error();
  }
}

}  // namespace
}  // namespace tallowick::shell::updater
