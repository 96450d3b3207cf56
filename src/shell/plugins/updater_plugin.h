#pragma once
// The update plugin: check, download, install and download_and_install, with
// its endpoints and public key from the "updater" entry of the plugin
// settings. Network and disk work runs on the shell's worker threads and
// gives up when the application ends.
//
// Each check replaces the update that the same page's previous check was
// handed: that resource id is closed and a download kept for it is let go.
// Another page's update is left alone; a page's updates go with the page.
// A download or install already running when its page goes carries on to
// its end (an install is never cut off halfway); its progress and its
// answer are for that page, and reach no other.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/plugins/plugin.h"
#include "shell/updater/https_get.h"

namespace tallowick::shell {

class UpdaterPlugin final : public Plugin {
 public:
  // By default the update service is trusted through the system's
  // certificate store and an update replaces the running executable. Tests
  // trust their own certificate and install into a file of their own.
  struct Options {
    updater::TlsTrust trust;
    std::optional<std::filesystem::path> install_target;
  };

  UpdaterPlugin() = default;
  explicit UpdaterPlugin(Options options) : options_(std::move(options)) {}

  std::string_view name() const override { return "updater"; }
  // Fails when the settings are missing or malformed.
  Expected<void> setup(const PluginContext& context) override;
  bool handle(std::string_view command, Invocation& call) override;

 private:
  // What the worker tasks share, fixed at setup.
  struct Ready;
  // The resource id of each page's latest update, shared with the checks.
  struct LatestChecks;

  void check(Invocation& call);
  void download(Invocation& call);
  void install(Invocation& call);
  void download_and_install(Invocation& call);

  Options options_;
  const PluginContext* context_ = nullptr;
  std::shared_ptr<const Ready> ready_;
  std::shared_ptr<LatestChecks> latest_;
};

}  // namespace tallowick::shell
