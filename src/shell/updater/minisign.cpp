/*
 * Parses minisign public key and signature texts and verifies update files with libsodium's
 * Ed25519. A text is split into lines, Base64 lines are decoded into fixed-size byte arrays, and
 * the algorithm tag, key id and key or signature bytes are copied from fixed offsets. Verification
 * checks the key id, then the signature over the data or over its BLAKE2b-512 hash, then the
 * global signature over the signature and trusted comment. The updater forms wrap each text in one
 * more layer of Base64.
 */
#include "shell/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace tallowick::shell::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
  // sodium_init returns 1 when already initialised, so repeated calls pass and only a negative
  // result fails.
  return sodium_init() >= 0;
}

// The lines of a text, without their line ends; trailing empty lines dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // Because trailing empty lines are dropped, a text ending in a newline still has two or four
  // lines. An empty line in the middle stays and fails the count checks.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    // CRLF line ends are accepted by removing the trailing carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Standard Base64 with padding; white space is skipped.
Expected<std::string> base64_decode(std::string_view text) {
  if (!sodium_ready()) return fail("the crypto library could not be initialised");
  // Decoded Base64 is never longer than its text, so text.size() is always enough room.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // The end pointer check rejects input that libsodium stopped short of, e.g. a stray "!" after
  // valid Base64.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return fail("not a Base64 text");
  bytes.resize(length);
  return bytes;
}

// Decodes a Base64 line that must hold exactly N bytes.
template <std::size_t N>
bool decode_exact(std::string_view line, std::array<std::uint8_t, N>& out) {
  // An exact length is required, so a 41-byte key line fails instead of leaving the last byte
  // zero.
  auto decoded = base64_decode(line);
  if (!decoded || decoded->size() != N) return false;
  std::copy(decoded->begin(), decoded->end(), out.begin());
  return true;
}

// For example, the id bytes 01 02 03 04 05 06 07 08 print as "0807060504030201".
std::string key_id_text(const KeyId& id) {
  // Shown as minisign shows it: the little-endian number in hexadecimal.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Reading bytes from last to first puts the most significant byte of the little-endian number
  // first.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += kDigits[*it >> 4];
    text += kDigits[*it & 0x0F];
  }
  return text;
}

}  // namespace

Expected<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  // A key text is exactly one comment line and one key line; what the untrusted comment says is
  // ignored.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
    return fail("invalid public key: expected a comment line and a key line");
  // 42 bytes = 2 algorithm bytes + 8 key id bytes + 32 key bytes.
  std::array<std::uint8_t, 42> raw{};
  if (!decode_exact(lines[1], raw)) return fail("invalid public key: the key line is malformed");
  if (raw[0] != 'E' || raw[1] != 'd')
    return fail("invalid public key: unsupported signature algorithm");
  MinisignPublicKey key;
  std::copy_n(raw.begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(raw.begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Expected<MinisignSignature> parse_minisign_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix))
    return fail(
        "invalid signature: expected a comment line, a signature line, a trusted comment line "
        "and a global signature line");
  // 74 bytes = 2 algorithm bytes + 8 key id bytes + 64 signature bytes; "Ed" and "ED" are the only
  // accepted tags.
  std::array<std::uint8_t, 74> raw{};
  if (!decode_exact(lines[1], raw))
    return fail("invalid signature: the signature line is malformed");
  MinisignSignature signature;
  if (raw[0] == 'E' && raw[1] == 'd') {
    signature.prehashed = false;
  } else if (raw[0] == 'E' && raw[1] == 'D') {
    signature.prehashed = true;
  } else {
    return fail("invalid signature: unsupported signature algorithm");
  }
  std::copy_n(raw.begin() + 2, signature.key_id.size(), signature.key_id.begin());
  std::copy_n(raw.begin() + 10, signature.signature.size(), signature.signature.begin());
  // The trusted comment is kept exactly as written, without trimming, because the global signature
  // covers these bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  if (!decode_exact(lines[3], signature.global_signature))
    return fail("invalid signature: the global signature line is malformed");
  return signature;
}

Expected<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                               std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return fail("the crypto library could not be initialised");
  // Comparing ids first gives a clear message for a file signed with another key, before any
  // cryptography runs.
  if (signature.key_id != key.key_id)
    return fail("signature verification failed: signed with key " + key_id_text(signature.key_id) +
                ", expected key " + key_id_text(key.key_id));

  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> message = data;
  if (signature.prehashed) {
    static_assert(crypto_generichash_BYTES_MAX == 64);
    // Unkeyed BLAKE2b with a 64-byte output gives the message that an "ED" signature signs.
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0)
    return fail("signature verification failed: the signature does not match the update");

  // The global signature covers the 64 signature bytes followed directly by the trusted comment
  // text, with no separator.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return fail("signature verification failed: the trusted comment is not signed by the key");
  return {};
}

Expected<MinisignPublicKey> parse_update_public_key(std::string_view pubkey_base64) {
  // The setting is the Base64 of the whole minisign key text, which itself holds a Base64 key
  // line, so decoding happens twice.
  const auto key_text = base64_decode(pubkey_base64);
  if (!key_text) return fail("invalid public key: the updater's `pubkey` is not a Base64 text");
  return parse_minisign_public_key(*key_text);
}

Expected<void> verify_update_signature(const MinisignPublicKey& key,
                                       std::string_view signature_base64,
                                       std::span<const std::uint8_t> data) {
  // As with the key, the outer Base64 is removed first, then the four-line minisign text is
  // parsed.
  const auto signature_text = base64_decode(signature_base64);
  if (!signature_text)
    return fail("invalid signature: the update's signature is not a Base64 text");
  const auto signature = parse_minisign_signature(*signature_text);
  // Parse errors already begin with "invalid signature:" and are passed on unchanged.
  if (!signature) return fail(signature.error());

  // Verification uses the key and signature exactly as parsed.
  return verify_minisign(key, *signature, data);
}

}  // namespace tallowick::shell::updater
