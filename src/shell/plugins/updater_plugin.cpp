#include "shell/plugins/updater_plugin.h"

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/core/call_args.h"
#include "shell/core/json_text.h"
#include "shell/core/running_executable.h"
#include "shell/plugins/pending_update.h"
#include "shell/updater/updater.h"

namespace tallowick::shell {

struct UpdaterPlugin::Ready {
  updater::UpdaterSettings settings;
  // The `pubkey` setting, read once: with a key that cannot be read no update
  // could ever be verified, so no download starts.
  Expected<updater::MinisignPublicKey> key;
  updater::TlsTrust trust;
  // The file an update replaces, found once at start: after an install the
  // running executable's path no longer names a file of its own.
  Expected<std::filesystem::path> target;
  std::string current_version;
  std::stop_token stopping;
};

struct UpdaterPlugin::LatestChecks {
  // Puts `rid` (or nothing) in place of the update that `page`'s previous
  // check found, whose resource id is closed. What the pages that `page`
  // replaced were given went with them: their entries are forgotten.
  void replace(ResourceTable& resources, const PageRef& page, std::optional<std::uint32_t> rid) {
    const std::lock_guard lock(mutex);
    std::erase_if(latest, [&](const auto& entry) { return entry.first.replaced_by(page); });
    if (const auto it = latest.find(page); it != latest.end()) {
      resources.close(it->second);
      latest.erase(it);
    }
    if (rid) latest.emplace(page, *rid);
  }

  std::mutex mutex;
  std::map<PageRef, std::uint32_t> latest;
};

namespace {

// The pending update that argument `rid` names.
Expected<std::shared_ptr<PendingUpdate>> pending_update(const Invocation& call,
                                                        std::string_view command,
                                                        const ResourceTable& resources) {
  auto rid = uint_argument(call, command, "rid");
  if (!rid) return fail(std::move(rid).error());
  std::shared_ptr<PendingUpdate> found;
  if (*rid <= std::numeric_limits<std::uint32_t>::max()) {
    found = resources.get<PendingUpdate>(static_cast<std::uint32_t>(*rid));
  }
  if (!found) return fail("resource id " + std::to_string(*rid) + " is invalid");
  return found;
}

// What a download works with: the channel of its progress events and the
// update it fetches.
struct DownloadRequest {
  Channel channel;
  std::shared_ptr<PendingUpdate> pending;
};

// Arguments `onEvent` and `rid` of a download command, refused at once when
// the public key cannot verify what it would fetch.
Expected<DownloadRequest> download_request(const Invocation& call, std::string_view command,
                                           const PluginContext& context,
                                           const Expected<updater::MinisignPublicKey>& key) {
  auto channel = context.channel(call, command, "onEvent");
  if (!channel) return fail(std::move(channel).error());
  auto pending = pending_update(call, command, context.resources());
  if (!pending) return fail(std::move(pending).error());
  if (!key) return fail(key.error());
  return DownloadRequest{std::move(*channel), std::move(*pending)};
}

// Forwards Started and Progress to the page; Finished is the caller's to
// send once the update's file is verified.
updater::ProgressCallback forward_progress(const Channel& channel) {
  return [&channel](const updater::DownloadEvent& event) {
    if (!std::holds_alternative<updater::DownloadFinished>(event)) {
      channel.send(updater::download_event_json(event));
    }
  };
}

}  // namespace

Expected<void> UpdaterPlugin::setup(const PluginContext& context) {
  const auto* section = context.settings(name());
  if (section == nullptr) return fail("the configuration has no settings for the updater");
  auto settings = updater::parse_updater_settings(*section);
  if (!settings) return fail(std::move(settings).error());
  auto target = options_.install_target ? Expected<std::filesystem::path>(*options_.install_target)
                                        : running_executable();
  auto key = updater::parse_update_public_key(settings->pubkey);
  context_ = &context;
  ready_ = std::make_shared<const Ready>(
      Ready{std::move(*settings), std::move(key), options_.trust, std::move(target),
            context.context().package_info.version.to_string(), context.stopping()});
  latest_ = std::make_shared<LatestChecks>();
  return {};
}

bool UpdaterPlugin::handle(std::string_view command, Invocation& call) {
  if (command == "check") {
    check(call);
  } else if (command == "download") {
    download(call);
  } else if (command == "install") {
    install(call);
  } else if (command == "download_and_install") {
    download_and_install(call);
  } else {
    return false;
  }
  return true;
}

void UpdaterPlugin::check(Invocation& call) {
  context_->spawn([ready = ready_, latest = latest_, &resources = context_->resources(),
                   page = call.page(), reply = std::move(call.reply)]() mutable {
    auto found =
        updater::check(ready->settings, ready->current_version, ready->trust, ready->stopping);
    if (!found || !*found) {
      latest->replace(resources, page, std::nullopt);
      return found ? reply.resolve("null") : reply.reject(std::move(found).error());
    }
    auto pending = std::make_shared<PendingUpdate>(std::move(**found));
    const auto rid = resources.add(page, pending);
    latest->replace(resources, page, rid);
    // A page that went while its check ran keeps nothing, and hears nothing.
    if (!rid) return reply.reject("the page that asked for the check is gone");
    reply.resolve(to_json_text(updater::update_metadata_json(pending->update(), *rid)));
  });
}

void UpdaterPlugin::download(Invocation& call) {
  auto request = download_request(call, "download", *context_, ready_->key);
  if (!request) return call.reply.reject(std::move(request).error());

  context_->spawn([ready = ready_, pending = std::move(request->pending),
                   channel = std::move(request->channel), reply = std::move(call.reply)]() mutable {
    const auto& update = pending->update();
    auto bytes = updater::download(update, forward_progress(channel), ready->trust,
                                   updater::kDownloadLimits, ready->stopping);
    if (!bytes) return reply.reject(std::move(bytes).error());
    if (auto verified = updater::verify_update_signature(*ready->key, update.signature, *bytes);
        !verified) {
      return reply.reject(std::move(verified).error());
    }
    pending->keep_download(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)));
    channel.send(updater::download_event_json(updater::DownloadFinished{}));
    reply.resolve("null");
  });
}

void UpdaterPlugin::install(Invocation& call) {
  auto pending = pending_update(call, "install", context_->resources());
  if (!pending) return call.reply.reject(std::move(pending).error());

  context_->spawn(
      [ready = ready_, pending = std::move(*pending), reply = std::move(call.reply)]() mutable {
        if (!ready->target) return reply.reject(ready->target.error());
        const auto bytes = pending->kept_download();
        if (!bytes) return reply.reject("the update has not been downloaded");
        if (!ready->key) return reply.reject(ready->key.error());  // nothing downloads then
        // Checked at download already; checked again, as the bytes go in now.
        if (auto installed =
                updater::install_update(pending->update(), *ready->key, *bytes, *ready->target);
            !installed) {
          return reply.reject(std::move(installed).error());
        }
        pending->forget_download();
        reply.resolve("null");
      });
}

void UpdaterPlugin::download_and_install(Invocation& call) {
  auto request = download_request(call, "download_and_install", *context_, ready_->key);
  if (!request) return call.reply.reject(std::move(request).error());

  context_->spawn([ready = ready_, pending = std::move(request->pending),
                   channel = std::move(request->channel), reply = std::move(call.reply)]() mutable {
    // No download when there is nowhere to install it.
    if (!ready->target) return reply.reject(ready->target.error());
    // Finished comes from the core only once the update is verified and in place.
    const auto forward = [&channel](const updater::DownloadEvent& event) {
      channel.send(updater::download_event_json(event));
    };
    auto done =
        updater::download_and_install(pending->update(), *ready->key, *ready->target, forward,
                                      ready->trust, updater::kDownloadLimits, ready->stopping);
    if (!done) return reply.reject(std::move(done).error());
    reply.resolve("null");
  });
}

}  // namespace tallowick::shell
