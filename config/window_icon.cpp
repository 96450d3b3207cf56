/*
 * Embeds the icon's raw RGBA bytes in the binary and returns them as a read-only span whose size
 * is fixed at compile time.
 */
#include "config/window_icon.h"

namespace tallowick::config {
namespace {

constexpr std::uint8_t kPixels[] = {
#include "config/window_icon_data.inc"
};
static_assert(sizeof kPixels == std::size_t{kWindowIconSize} * kWindowIconSize * 4);

}  // namespace

std::span<const std::uint8_t> window_icon_rgba() {
  return kPixels;
}

}  // namespace tallowick::config
