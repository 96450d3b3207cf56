#include "shell/builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtk/gtk.h>

#include "shell/application.h"
#include "shell/core/running_executable.h"

namespace tallowick::shell {
namespace {

// Starts the program anew in place of this process, with the same
// arguments. Returns only when that fails.
void restart_process(const std::string& executable) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < all.size();) {
    const auto end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv(executable.c_str(), argv.data());
}

}  // namespace

Expected<void> Builder::run(AppContext context) && {
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail("cannot open a display: GTK could not be initialised (DISPLAY or WAYLAND_DISPLAY)");
  }
  // Found before an update can replace the file, so that a restart starts
  // the new program. Without it a restart only ends the process.
  const auto executable = running_executable();
  RunOutcome outcome;
  {
    auto app = Application::build(std::move(*this), std::move(context));
    if (!app) return fail(std::move(app).error());
    outcome = (*app)->run();
  }
  if (outcome.restart) {
    if (executable) restart_process(executable->string());
    std::exit(1);
  }
  std::exit(outcome.status);
}

}  // namespace tallowick::shell
