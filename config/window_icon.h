#pragma once
// The default window icon: the icon set's 16-pixel image as raw RGBA.

#include <cstdint>
#include <span>

namespace tallowick::config {

inline constexpr std::uint32_t kWindowIconSize = 16;

// 1,024 bytes, red-green-blue-alpha per pixel, rows top to bottom.
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace tallowick::config
