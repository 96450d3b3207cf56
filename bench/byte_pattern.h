#pragma once
// The bytes of the flood: a sequence in which any lost, repeated or swapped
// chunk shows.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tallowick::bench {

inline std::uint8_t pattern_byte(std::uint64_t index) {
  index ^= index >> 29;
  index *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint8_t>(index >> 56);
}

inline void fill_pattern(std::span<std::uint8_t> out, std::uint64_t first_index) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = pattern_byte(first_index + i);
  }
}

}  // namespace tallowick::bench
