/*
 * Makes the per-run token from kernel randomness and compares given tokens against it without
 * leaving the loop early.
 */
#include "shell/ipc/bridge_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tallowick::shell {

Expected<std::string> make_bridge_token() {
  std::array<std::uint8_t, 32> bytes{};
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked, or fail with EINTR when a signal interrupts it, so
  // the loop retries until all 32 are filled; any other error fails.
  while (filled < bytes.size()) {
    const auto n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot make the bridge token: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  // Each byte gives two hex digits, high nibble first: 0x3C becomes "3c".
  for (auto b : bytes) {
    token += kDigits[b >> 4];
    token += kDigits[b & 0xF];
  }
  return token;
}

bool token_matches(std::string_view expected, std::string_view given) {
  // The length check is the only early exit; after it, the XOR loop visits every byte whatever the
  // contents.
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return diff == 0;
}

}  // namespace tallowick::shell
