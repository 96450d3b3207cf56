#pragma once
// The update service's answer: the metadata document and the decision
// whether it offers a newer version.

#include <optional>
#include <string_view>

#include "platform/expected.h"
#include "shell/updater/update.h"

namespace tallowick::shell::updater {

// Reads a metadata document in either form:
//   {version, notes, pub_date, url, signature}
//   {version, notes, pub_date, platforms: {"linux-x86_64": {url, signature}}}
// `notes` and `pub_date` may be absent or null. Answers nothing when `version`
// is not greater than `current_version`; otherwise the update for this build.
Expected<std::optional<Update>> parse_update_metadata(std::string_view document,
                                                      std::string_view current_version);

}  // namespace tallowick::shell::updater
