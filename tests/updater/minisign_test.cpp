/*
 * Tests the updater's minisign check from end to end. TestSigner makes the keys and signatures,
 * and they are wrapped in Base64 the way the `pubkey` setting and the update's `signature` carry
 * them. They then go through verify, which parses the key before checking anything else. Good
 * signatures must pass both unhashed and prehashed, and with CRLF line ends. Table-driven cases
 * alter the data, the keys, the key ids, the trusted comments and the line layout, then check the
 * error's prefix and a telling substring. Each test gets its own fixture, so each test uses fresh
 * keys.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

#include "shell/updater/minisign.h"
#include "test_signer.h"

namespace tallowick::shell::updater {
namespace {

using testing::as_bytes;
using testing::TestSigner;

// sodium_base64_ENCODED_LEN counts a trailing NUL, which pop_back drops. For example, "abc" needs
// a 5-byte buffer and leaves "YWJj".
std::string base64(std::string_view text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// The updater's way: the `pubkey` setting read, then the update checked.
Expected<void> verify(std::string_view pubkey, std::string_view signature,
                      std::span<const std::uint8_t> data) {
  // A key that fails to parse returns its own error, so malformed-key cases never reach the
  // signature check.
  const auto key = parse_update_public_key(pubkey);
  if (!key) return fail(key.error());
  return verify_update_signature(*key, signature, data);
}

bool starts_with(const std::string& text, std::string_view prefix) {
  // rfind starting at position 0 can only match at index 0, so this is a prefix test.
  return text.rfind(prefix, 0) == 0;
}

class Minisign : public ::testing::Test {
 protected:
  // The literal is split so that \x7f does not absorb the hex letters E and F that follow it.
  const std::string file =
      "the new executable\x7f"
      "ELF\x00\x01" +
      std::string(1000, 'x');
  TestSigner signer;
};

TEST_F(Minisign, AcceptsGoodSignaturesInBothForms) {
  // Runs both the unhashed ("Ed") and prehashed ("ED") forms, and the failure message names which
  // one failed.
  for (const bool prehashed : {false, true}) {
    const auto verified = verify(
        signer.pubkey_setting(),
        signer.signature(as_bytes(file), testing::prehashed_signature(prehashed)), as_bytes(file));
    EXPECT_TRUE(verified) << (prehashed ? "ED: " : "Ed: ") << verified.error();
  }
}

TEST_F(Minisign, AcceptsWindowsLineEnds) {
  std::string text = signer.signature_text(as_bytes(file));
  // The next search starts at pos + 2, past the inserted "\r\n". Searching from pos + 1 would find
  // the same '\n' again and loop forever. For example, "a\nb" finds pos 1, becomes "a\r\nb", and
  // the search resumes at 3.
  for (auto pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 2))
    text.replace(pos, 1, "\r\n");
  EXPECT_TRUE(verify(signer.pubkey_setting(), base64(text), as_bytes(file)));
}

TEST_F(Minisign, RefusesWhatTheKeyDidNotSign) {
  const TestSigner other;
  // This signer shares the fixture's key id but not its key, so it passes the key-id check and
  // fails only on the signature itself.
  const TestSigner same_id_other_key(signer.key_id());
  std::string tampered = file;
  // Flips the low bit of one byte: 'e' (0x65) becomes 'd' (0x64).
  tampered[5] ^= 0x01;
  const std::string good = signer.signature(as_bytes(file));

  const struct {
    const char* name;
    std::string signature;
    std::string data;
    const char* error;
  } cases[] = {
      {"tampered file", good, tampered, "signature does not match the update"},
      {"truncated file", good, file.substr(0, file.size() - 1),
       "signature does not match the update"},
      {"tampered file, prehashed", signer.signature(as_bytes(file), testing::prehashed_signature()),
       tampered, "signature does not match the update"},
      {"other key", other.signature(as_bytes(file)), file, "signed with key "},
      {"wrong key id", signer.signature(as_bytes(file), testing::with_key_id(other.key_id())), file,
       "signed with key "},
      {"other key with our key id", same_id_other_key.signature(as_bytes(file)), file,
       "signature does not match the update"},
      {"altered trusted comment",
       signer.signature(as_bytes(file), testing::showing_trusted_comment("timestamp:1\tfile:evil")),
       file, "trusted comment is not signed"},
  };
  // ASSERT stops at the first case that verifies, because reading error() would then be
  // meaningless. Every failure must carry the common prefix plus the case's own phrase.
  for (const auto& c : cases) {
    const auto verified = verify(signer.pubkey_setting(), c.signature, as_bytes(c.data));
    ASSERT_FALSE(verified) << c.name;
    EXPECT_TRUE(starts_with(verified.error(), "signature verification failed: ")) << c.name;
    EXPECT_NE(verified.error().find(c.error), std::string::npos)
        << c.name << ": " << verified.error();
  }
}

TEST_F(Minisign, RefusesMalformedKeysAndSignatures) {
  const std::string key_text = signer.public_key_text();
  // Keeps the Base64 key line and its trailing newline, without the untrusted comment line.
  const std::string key_line = key_text.substr(key_text.find('\n') + 1);
  const std::string sig_text = signer.signature_text(as_bytes(file));
  const std::string good_signature = base64(sig_text);
  // Lines are counted from 0. Start moves past `index` newlines, then the text up to the next
  // newline is replaced. In a signature text, 0 is the untrusted comment, 1 the signature line, 2
  // the trusted comment and 3 the global signature.
  const auto replace_line = [](std::string text, int index, const std::string& line) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.replace(start, text.find('\n', start) - start, line);
  };

  const struct {
    const char* name;
    std::string pubkey;
    std::string signature;
    const char* error;
  } cases[] = {
      {"delivered placeholder key", "REPLACE_WITH_YOUR_MINISIGN_PUBLIC_KEY", good_signature,
       "invalid public key: "},
      {"empty key", "", good_signature, "invalid public key: "},
      {"key without comment line", base64(key_line), good_signature, "invalid public key: "},
      {"key given as plain text", key_text, good_signature, "invalid public key: "},
      {"key line too short", base64(replace_line(key_text, 1, base64("Ed12345678"))),
       good_signature, "invalid public key: "},
      {"key of another algorithm",
       base64(replace_line(key_text, 1, base64("Xx" + std::string(40, 'k')))), good_signature,
       "invalid public key: unsupported"},
      {"signature not Base64", signer.pubkey_setting(), "%%%", "invalid signature: "},
      {"signature text too short", signer.pubkey_setting(),
       base64(sig_text.substr(0, sig_text.find("trusted comment:", 20))), "invalid signature: "},
      {"signature of another algorithm", signer.pubkey_setting(),
       base64(replace_line(sig_text, 1, base64("Xy" + std::string(72, 's')))),
       "invalid signature: unsupported"},
      {"signature line not Base64", signer.pubkey_setting(),
       base64(replace_line(sig_text, 1, "not*base64")), "invalid signature: "},
      {"global signature missing", signer.pubkey_setting(), base64(replace_line(sig_text, 3, "")),
       "invalid signature: "},
      {"trusted comment line renamed", signer.pubkey_setting(),
       base64(replace_line(sig_text, 2, "comment: x")), "invalid signature: "},
  };
  // Key errors must start with "invalid public key: " and signature errors with "invalid
  // signature: ".
  for (const auto& c : cases) {
    const auto verified = verify(c.pubkey, c.signature, as_bytes(file));
    ASSERT_FALSE(verified) << c.name;
    EXPECT_TRUE(starts_with(verified.error(), c.error)) << c.name << ": " << verified.error();
  }
}

}  // namespace
}  // namespace tallowick::shell::updater
