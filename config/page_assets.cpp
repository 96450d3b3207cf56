/*
 * Serves the embedded page files. A lookup finds the entry with the exact path and
 * Brotli-decompresses its stored bytes, feeding input and collecting output through 4,096-byte
 * buffers. Policy hashes combine those that hold for every page with those listed for the
 * requested page.
 */
#include "config/page_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tallowick::config {
namespace {

constexpr std::size_t kBufferSize = 4096;

struct DecoderFree {
  // Lets unique_ptr release the decoder on every return path.
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  // A decoder that cannot be created gives nothing, like a damaged entry.
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  // The compressed size serves only as a starting capacity; the vector grows past it as needed.
  out.reserve(stored.size());
  std::array<std::uint8_t, kBufferSize> in_buffer{};
  std::array<std::uint8_t, kBufferSize> out_buffer{};
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const std::uint8_t* next_in = in_buffer.data();
  while (true) {
    // Refills only once the decoder has used all copied input, so no unread bytes are overwritten.
    if (available_in == 0 && consumed < stored.size()) {
      available_in = std::min(kBufferSize, stored.size() - consumed);
      std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(consumed), available_in,
                  in_buffer.begin());
      consumed += available_in;
      next_in = in_buffer.data();
    }
    std::size_t available_out = out_buffer.size();
    std::uint8_t* next_out = out_buffer.data();
    // The decoder advances next_in and next_out and lowers both counts. What it wrote is appended
    // before the result is examined, so every pass's output is kept.
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    out.insert(out.end(), out_buffer.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is damaged.
      if (available_in != 0 || consumed != stored.size()) return std::nullopt;
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    // Needing more input with none left means the stream was cut short. Needing more output simply
    // loops with a fresh output buffer.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == stored.size() &&
        available_in == 0) {
      return std::nullopt;  // cut short
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> PageAssets::fetch_asset(std::string_view path) const {
  for (const auto& entry : table_.files) {
    // The first entry with the path wins; a later duplicate is never reached.
    if (entry.path == path) return decompress(entry.content);
  }
  return std::nullopt;
}

std::vector<shell::AssetEntry> PageAssets::list_assets() const {
  return {table_.files.begin(), table_.files.end()};
}

std::vector<shell::PolicyHash> PageAssets::policy_hashes_for(std::string_view html_path) const {
  std::vector<shell::PolicyHash> hashes(table_.script_hashes.begin(), table_.script_hashes.end());
  // Each page entry with a matching path adds its hashes, so a duplicate path adds them twice. An
  // unknown path gets only the shared hashes.
  for (const auto& page : table_.page_hashes) {
    if (page.path == html_path) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

}  // namespace tallowick::config
