#pragma once
// The update service address: the endpoint template with its placeholders
// filled in for this build.

#include <string>
#include <string_view>

#include "platform/expected.h"

namespace tallowick::shell::updater {

// The platform word and processor architecture of this build, as the update
// service names them.
inline constexpr std::string_view kTarget = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kArch = "aarch64";
#elif defined(__i386__)
inline constexpr std::string_view kArch = "i686";
#elif defined(__arm__)
inline constexpr std::string_view kArch = "armv7";
#else
#error "unsupported processor architecture for the updater"
#endif

// The key of this build in the `platforms` map of static update metadata,
// e.g. "linux-x86_64".
std::string platform_key();

// True for an absolute https address with a host ("https://host/..."); the
// scheme is matched without regard to case.
bool is_https_url(std::string_view url);

// Replaces {{target}}, {{arch}} and {{current_version}} (also written
// percent-encoded, %7B%7B...%7D%7D) and refuses any address that is not https.
Expected<std::string> build_endpoint(std::string_view endpoint_template,
                                     std::string_view current_version);

}  // namespace tallowick::shell::updater
