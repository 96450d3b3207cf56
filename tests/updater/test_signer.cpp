/*
 * Builds minisign-format keys and signatures with libsodium, so tests can produce both valid and
 * deliberately altered inputs. Each TestSigner holds an Ed25519 key pair and an 8-byte key id.
 * public_key_text and signature_text lay out the text files, and their Base64 forms are the values
 * the updater receives. SignOptions, usually made by the shorthand functions, choose prehashing, a
 * different written key id, or a trusted comment shown in place of the signed one.
 */
#include "test_signer.h"

#include <sodium.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace tallowick::shell::updater::testing {
namespace {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // The buffer length includes a NUL, which pop_back removes after encoding.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

}  // namespace

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  // The span views the string's own memory, so it is valid only while that text lives.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

SignOptions prehashed_signature(bool prehashed) {
  SignOptions options;
  options.prehashed = prehashed;
  return options;
}

SignOptions with_key_id(const std::array<std::uint8_t, 8>& key_id) {
  SignOptions options;
  options.key_id = key_id;
  return options;
}

SignOptions showing_trusted_comment(std::string shown) {
  SignOptions options;
  options.shown_trusted_comment = std::move(shown);
  return options;
}

TestSigner::TestSigner(const std::array<std::uint8_t, 8>& key_id) : key_id_(key_id) {
  // libsodium must be initialised before key generation or random bytes. A negative result means
  // it failed.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

TestSigner::TestSigner() : TestSigner(std::array<std::uint8_t, 8>{}) {
  // Delegates with a zero id so initialisation happens first, then overwrites the id with random
  // bytes.
  randombytes_buf(key_id_.data(), key_id_.size());
}

std::string TestSigner::public_key_text() const {
  // The key is "Ed" + 8-byte id + 32-byte key = 42 bytes, which is 56 Base64 characters.
  std::vector<std::uint8_t> raw{'E', 'd'};
  raw.insert(raw.end(), key_id_.begin(), key_id_.end());
  raw.insert(raw.end(), public_key_.begin(), public_key_.end());
  return "untrusted comment: minisign public key\n" + base64_encode(raw) + "\n";
}

std::string TestSigner::pubkey_setting() const {
  return base64_encode(as_bytes(public_key_text()));
}

std::string TestSigner::signature_text(std::span<const std::uint8_t> data,
                                       const SignOptions& options) const {
  std::array<std::uint8_t, 64> hash{};
  std::span<const std::uint8_t> message = data;
  // The prehashed form signs the 64-byte crypto_generichash of the data instead of the data
  // itself.
  if (options.prehashed) {
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash;
  }
  std::array<std::uint8_t, 64> signature{};
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                       secret_key_.data());

  // The global signature covers the data signature followed by the trusted comment, which binds
  // the two together.
  std::vector<std::uint8_t> global_message(signature.begin(), signature.end());
  global_message.insert(global_message.end(), options.trusted_comment.begin(),
                        options.trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(),
                       secret_key_.data());

  // The override changes only the id that is written. Signing still uses this signer's key.
  const auto& id = options.key_id ? *options.key_id : key_id_;
  std::vector<std::uint8_t> line{'E', static_cast<std::uint8_t>(options.prehashed ? 'D' : 'd')};
  line.insert(line.end(), id.begin(), id.end());
  line.insert(line.end(), signature.begin(), signature.end());
  // A shown_trusted_comment is written in place of the signed one, so the global signature no
  // longer matches what appears.
  return "untrusted comment: signature from minisign secret key\n" + base64_encode(line) +
         "\ntrusted comment: " + options.shown_trusted_comment.value_or(options.trusted_comment) +
         "\n" + base64_encode(global) + "\n";
}

std::string TestSigner::signature(std::span<const std::uint8_t> data,
                                  const SignOptions& options) const {
  return base64_encode(as_bytes(signature_text(data, options)));
}

}  // namespace tallowick::shell::updater::testing
