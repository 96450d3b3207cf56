#include "shell/window/download_name.h"

#include <string>
#include <system_error>

namespace tallowick::shell {
namespace {

// Longest base name kept: with a number added (" (4294967295)") it still
// fits the 255 bytes that file systems allow for a name.
constexpr std::size_t kMaxNameBytes = 200;

// The longest start of `text` of at most `bytes` bytes that ends between
// two UTF-8 characters.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// "stem.ext" with its stem shortened so that the whole fits the limit; a name
// whose extension alone is too long is cut as a whole.
std::string capped(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  const auto dot = name.rfind('.');
  const std::string_view ext =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
  if (ext.empty() || ext.size() >= kMaxNameBytes / 2) {
    return std::string(utf8_prefix(name, kMaxNameBytes));
  }
  return std::string(utf8_prefix(name, kMaxNameBytes - ext.size())) + std::string(ext);
}

std::string base_name(std::string_view suggested) {
  const auto cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  std::erase_if(name, [](char c) { return c == '\0' || (c > 0 && c < 0x20); });
  name.erase(0, name.find_first_not_of('.'));
  if (name.empty()) return "download";
  return capped(name);
}

}  // namespace

std::filesystem::path download_destination(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& reserved) {
  const auto free = [&](const std::filesystem::path& p) {
    std::error_code ec;
    return !std::filesystem::exists(std::filesystem::symlink_status(p, ec)) &&
           !(reserved && reserved(p));
  };
  const std::string name = base_name(suggested);
  auto candidate = folder / name;
  if (free(candidate)) return candidate;

  // Number before the extension: "log.csv" -> "log (1).csv".
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot != 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (free(candidate)) return candidate;
  }
}

}  // namespace tallowick::shell
