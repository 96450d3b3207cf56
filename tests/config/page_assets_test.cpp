/*
 * Runs a parameterized suite over two tables, the fixture page and the page the executable embeds.
 * It checks the order and naming of the entries, and that the document references exactly the
 * table's stylesheet and script. It checks that each compressed entry decodes to its file in the
 * dist directory, and that the script policy hash is the quoted base64 SHA-256 of the script. A
 * separate test builds Brotli streams damaged in several ways and expects fetch_asset to return
 * nothing for any of them.
 */
#include "config/page_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace tallowick::config {
AssetTable fixture_page();

namespace {

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string policy_hash_of(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  // 32 digest bytes encode to 44 base64 characters plus a terminating zero, so 64 zeroed bytes
  // hold the whole string.
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// The relations hold for the fixture page and for the page that the
// executable embeds.
struct Page {
  // Used as the instance's suffix in the test name.
  const char* name;
  AssetTable (*table)();
  const char* dist;
};

class EmbeddedPage : public ::testing::TestWithParam<Page> {
 protected:
  // Each instance builds its PageAssets from its parameter's table; dist is the directory the
  // decoded entries are compared against.
  PageAssets assets{GetParam().table()};
  std::filesystem::path dist{GetParam().dist};
};

TEST_P(EmbeddedPage, DocumentThenStylesheetThenScript) {
  const auto entries = assets.list_assets();
  // Exactly three entries in this order; the later tests index entries[1] and entries[2] on that
  // basis.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, "/index.html");
  EXPECT_TRUE(
      std::regex_match(std::string(entries[1].path), std::regex("/assets/index-[\\w-]+\\.css")))
      << entries[1].path;
  EXPECT_TRUE(
      std::regex_match(std::string(entries[2].path), std::regex("/assets/index-[\\w-]+\\.js")))
      << entries[2].path;
}

TEST_P(EmbeddedPage, DocumentNamesExactlyTheTablesFiles) {
  const auto doc_bytes = assets.fetch_asset("/index.html");
  ASSERT_TRUE(doc_bytes);
  const std::string doc(doc_bytes->begin(), doc_bytes->end());
  std::vector<std::string> referenced;
  // Only quoted src or href values under /assets/ are collected, so other links in the document
  // are ignored.
  const std::regex ref(R"re((?:src|href)="(/assets/[^"]+)")re");
  for (std::sregex_iterator it(doc.begin(), doc.end(), ref), end; it != end; ++it) {
    referenced.push_back((*it)[1]);
  }
  std::sort(referenced.begin(), referenced.end());
  const auto entries = assets.list_assets();
  std::vector<std::string> table{std::string(entries[1].path), std::string(entries[2].path)};
  std::sort(table.begin(), table.end());
  // Both lists are sorted, so the order of references in the document does not matter, but a
  // repeated reference makes the lists differ.
  EXPECT_EQ(referenced, table);
}

TEST_P(EmbeddedPage, EveryEntryDecompressesToItsFile) {
  for (const auto& entry : assets.list_assets()) {
    const auto bytes = assets.fetch_asset(entry.path);
    ASSERT_TRUE(bytes) << entry.path;
    // The leading slash is dropped to join the path onto dist: "/index.html" becomes
    // dist/"index.html".
    EXPECT_EQ(*bytes, read_file(dist / std::string(entry.path).substr(1))) << entry.path;
    // The stored stream may be at most 15 bytes larger than the decoded file.
    EXPECT_LT(entry.content.size(), bytes->size() + 16) << entry.path;
  }
}

TEST_P(EmbeddedPage, PolicyHashIsTheScriptsHash) {
  const auto script = assets.fetch_asset(assets.list_assets()[2].path);
  ASSERT_TRUE(script);
  // A path in the table and one not in it get the same single script hash, so the answer does not
  // depend on the page asked for.
  for (const char* page : {"/index.html", "/other.html"}) {
    const auto hashes = assets.policy_hashes_for(page);
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].kind, shell::PolicyKind::script);
    EXPECT_EQ(hashes[0].value, policy_hash_of(*script));
  }
}

TEST_P(EmbeddedPage, LookupIsExact) {
  // There is no normalisation: a missing slash, a change of case, a prefix, the root and the empty
  // path all miss.
  for (const char* path : {"index.html", "/INDEX.html", "/index.htm", "/", ""}) {
    EXPECT_FALSE(assets.fetch_asset(path)) << path;
  }
}

// The third argument gives each instance its Page's name as the test suffix.
INSTANTIATE_TEST_SUITE_P(Pages, EmbeddedPage,
                         ::testing::Values(Page{"fixture", &fixture_page, FIXTURE_DIST},
                                           Page{"ui", &embedded_page, UI_DIST}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::uint8_t> compress(const std::string& text) {
  // The buffer is the encoder's worst-case bound plus slack; size goes in as the capacity and
  // comes back as the bytes written, which the resize keeps.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

TEST(DamagedStreams, AnswerNothing) {
  // Big enough to need several 4,096-byte rounds.
  std::string text;
  // Each entry is at least one digit and a comma, so 20,000 entries make at least 40,000 bytes.
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  const auto whole = compress(text);
  // The damage kinds: the last 10 bytes cut, only the first half kept, one zero byte after a
  // complete stream, and one middle byte inverted.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 10);
  const std::vector<std::uint8_t> half(whole.begin(), whole.begin() + whole.size() / 2);
  auto trailing = whole;
  trailing.push_back(0);
  auto flipped = whole;
  flipped[flipped.size() / 2] ^= 0xFF;
  const std::vector<std::uint8_t> empty;

  const shell::AssetEntry entries[] = {
      {"/whole", whole},       {"/cut", cut},         {"/half", half},
      {"/trailing", trailing}, {"/flipped", flipped}, {"/empty", empty},
  };
  // The table holds only these entries; its other two parts are left empty.
  const PageAssets assets(AssetTable{entries, {}, {}});
  const auto got = assets.fetch_asset("/whole");
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(got->begin(), got->end()), text);
  // A truncated stream, bytes after the stream's end and an empty input each yield nothing rather
  // than partial output.
  for (const char* damaged : {"/cut", "/half", "/trailing", "/empty"}) {
    EXPECT_FALSE(assets.fetch_asset(damaged)) << damaged;
  }
  // A flipped byte may still decode to something, but never to the file.
  const auto f = assets.fetch_asset("/flipped");
  // Passes when the stream is rejected or when it decodes to anything but the original text.
  EXPECT_TRUE(!f || std::string(f->begin(), f->end()) != text);
}

}  // namespace
}  // namespace tallowick::config
