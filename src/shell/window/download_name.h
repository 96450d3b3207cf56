#pragma once
// Where a download that the page starts is saved: the base name of the
// suggested name, in the given folder, never over an existing file.

#include <filesystem>
#include <functional>
#include <string_view>

namespace tallowick::shell {

// "report.csv" in `folder`, or "report (1).csv", "report (2).csv", ... when
// taken. A suggested name that holds a path keeps only its last part, loses
// its leading dots (no hidden files) and is cut to at most 200 bytes, at a
// character boundary and keeping a short extension; an empty or dot-only
// name becomes "download". `reserved` names paths that downloads still
// running have taken.
std::filesystem::path download_destination(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& reserved = nullptr);

}  // namespace tallowick::shell
