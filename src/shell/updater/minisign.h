#pragma once
// Minisign public keys and signatures (Ed25519), and their verification.
//
// Public key text:  "untrusted comment: ..." line, then Base64 of
//                   "Ed" + 8-byte key id + 32-byte Ed25519 public key.
// Signature text:   "untrusted comment: ..." line, Base64 of
//                   "Ed" (signs the data) or "ED" (signs its BLAKE2b-512 hash)
//                   + 8-byte key id + 64-byte signature, then
//                   "trusted comment: ..." line, then Base64 of the 64-byte
//                   global signature over signature + trusted comment text.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace tallowick::shell::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the data
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

Expected<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
Expected<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks that the key ids match, that the signature covers `data` and that the
// global signature covers the signature and the trusted comment.
Expected<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                               std::span<const std::uint8_t> data);

// The updater's forms: the `pubkey` setting and the update's `signature` are
// each the Base64 of a minisign text. Any failure is a clear error text.
Expected<MinisignPublicKey> parse_update_public_key(std::string_view pubkey_base64);
Expected<void> verify_update_signature(const MinisignPublicKey& key,
                                       std::string_view signature_base64,
                                       std::span<const std::uint8_t> data);

}  // namespace tallowick::shell::updater
