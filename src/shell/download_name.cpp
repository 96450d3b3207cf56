/*
 * Picks a path in a folder for a download. The suggested name loses any directory part and its
 * control characters; when that path already exists or is reserved, a number goes before the
 * extension.
 */
#include "shell/download_name.h"

#include <string>
#include <system_error>

namespace tallowick::shell {
namespace {

std::string base_name(std::string_view suggested) {
  const auto cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  // The c > 0 test leaves negative chars alone, so where char is signed, UTF-8 bytes from 0x80
  // stay.
  std::erase_if(name, [](char c) { return c == '\0' || (c > 0 && c < 0x20); });
  // An empty name, "." or ".." becomes "download", so the result cannot name the folder or its
  // parent.
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

}  // namespace

std::filesystem::path download_destination(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& reserved) {
  const auto free = [&](const std::filesystem::path& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as taken.
    return !std::filesystem::exists(std::filesystem::symlink_status(p, ec)) &&
           !(reserved && reserved(p));
  };
  const std::string name = base_name(suggested);
  auto candidate = folder / name;
  if (free(candidate)) return candidate;

  // Number before the extension: "log.csv" -> "log (1).csv".
  const auto dot = name.rfind('.');
  // A dot at position 0 is not an extension: ".bashrc" becomes ".bashrc (1)".
  const bool has_ext = dot != std::string::npos && dot != 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (free(candidate)) return candidate;
  }
}

}  // namespace tallowick::shell
