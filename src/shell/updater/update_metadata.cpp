/*
 * Turns the update service's JSON answer into an Update when it offers a version newer than the
 * running one. parse_update_metadata checks the current version first, then the document and its
 * version, then the optional notes and pub_date texts. Last it reads the download address and
 * signature. artifact takes these from the platforms entry for this build when "platforms" is
 * present, and from the top level otherwise. The first failing step is the answer, and the
 * helpers' messages are passed on.
 */
#include "shell/updater/update_metadata.h"

#include <string>

#include "shell/core/semver.h"
#include "shell/updater/endpoint.h"

namespace tallowick::shell::updater {
namespace {

Unexpected<std::string> invalid(const std::string& why) {
  return fail("invalid update metadata: " + why);
}

// A version as the update server writes it: one leading "v" is allowed
// ("v1.2.0").
Expected<SemVer> served_version(std::string_view text) {
  // Only one leading "v" is stripped, so "vv1.0.0" reaches the parser with a "v" still in front.
  auto version = SemVer::parse(text.starts_with('v') ? text.substr(1) : text);
  if (!version) return fail("\"" + std::string(text) + "\" is not a semantic version");
  return version;
}

// An optional text member: absent or null gives nothing, a text gives it,
// anything else is an error.
Expected<std::optional<std::string>> optional_text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid(std::string("`") + key + "` is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

Expected<std::string> required_text(const nlohmann::json& object, const char* key,
                                    const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) return invalid("missing `" + std::string(key) + "`" + where);
  if (!it->is_string()) return invalid("`" + std::string(key) + "`" + where + " is not a text");
  return it->get<std::string>();
}

// The download address and signature for this build, from either form.
Expected<std::pair<std::string, std::string>> artifact(const nlohmann::json& document) {
  const nlohmann::json* source = &document;
  // Suffix added to the messages, so a missing field names the platform entry it was looked for
  // in.
  std::string where;
  // A present "platforms" key wins, and the top-level url and signature are then not read.
  if (const auto platforms = document.find("platforms"); platforms != document.end()) {
    if (!platforms->is_object()) return invalid("`platforms` is not an object");
    const auto entry = platforms->find(platform_key());
    if (entry == platforms->end()) return fail("no platform entry for " + platform_key());
    if (!entry->is_object())
      return invalid("platform entry " + platform_key() + " is not an object");
    source = &*entry;
    where = " in platform entry " + platform_key();
  }
  auto url = required_text(*source, "url", where);
  if (!url) return fail(std::move(url).error());
  auto signature = required_text(*source, "signature", where);
  if (!signature) return fail(std::move(signature).error());
  return std::pair{std::move(*url), std::move(*signature)};
}

}  // namespace

Expected<std::optional<Update>> parse_update_metadata(std::string_view document,
                                                      std::string_view current_version) {
  const auto current = served_version(current_version);
  // A bad current version fails the call before the document is read at all.
  if (!current) return fail("invalid current version: " + current.error());

  // Parsing without exceptions gives a discarded value on malformed text, which the next line
  // checks.
  auto json = nlohmann::json::parse(document, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return invalid("not a JSON document");
  if (!json.is_object()) return invalid("expected a JSON object");

  auto version_text = required_text(json, "version", "");
  if (!version_text) return fail(std::move(version_text).error());
  const auto version = served_version(*version_text);
  if (!version) return invalid(version.error());
  // An equal or older version answers an empty optional rather than an error, and the notes, date
  // and artifact are then not checked.
  if (!(*version > *current)) return std::optional<Update>{};

  auto notes = optional_text(json, "notes");
  if (!notes) return fail(std::move(notes).error());
  auto date = optional_text(json, "pub_date");
  if (!date) return fail(std::move(date).error());
  auto found = artifact(json);
  if (!found) return fail(std::move(found).error());

  Update update;
  update.current_version = std::string(current_version);
  // Stored without a leading "v", while current_version keeps the text exactly as passed in.
  update.version = version_text->front() == 'v' ? version_text->substr(1) : *version_text;
  update.date = std::move(*date);
  update.body = std::move(*notes);
  update.download_url = std::move(found->first);
  update.signature = std::move(found->second);
  // The parsed document is moved in whole, so raw_json also holds the members not read here.
  update.raw_json = std::move(json);
  return std::optional<Update>(std::move(update));
}

}  // namespace tallowick::shell::updater
