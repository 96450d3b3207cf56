#pragma once
// Makes minisign keys and signatures for the tests, with libsodium.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tallowick::shell::updater::testing {

struct SignOptions {
  bool prehashed = false;                             // "ED" instead of "Ed"
  std::optional<std::array<std::uint8_t, 8>> key_id;  // overrides the signer's key id
  std::string trusted_comment = "timestamp:1700000000\tfile:tallowick";
  std::optional<std::string> shown_trusted_comment;  // replaces it after signing
};

// Shorthands for the options above.
SignOptions prehashed_signature(bool prehashed = true);
SignOptions with_key_id(const std::array<std::uint8_t, 8>& key_id);
SignOptions showing_trusted_comment(std::string shown);

class TestSigner {
 public:
  TestSigner();  // a fresh key pair with a random key id
  explicit TestSigner(const std::array<std::uint8_t, 8>& key_id);

  const std::array<std::uint8_t, 8>& key_id() const { return key_id_; }
  // The minisign public key text, and the `pubkey` setting (its Base64).
  std::string public_key_text() const;
  std::string pubkey_setting() const;
  // The minisign signature text, and the update's `signature` (its Base64).
  std::string signature_text(std::span<const std::uint8_t> data, const SignOptions& = {}) const;
  std::string signature(std::span<const std::uint8_t> data, const SignOptions& = {}) const;

 private:
  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

std::span<const std::uint8_t> as_bytes(std::string_view text);

}  // namespace tallowick::shell::updater::testing
