// Tallowick: assembles the application on the shell and runs it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "config/page_assets.h"
#include "context_thread.h"
#include "program.h"
#include "shell/builder.h"
#include "update_plugins.h"

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(101);
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  using namespace tallowick;
  shell::Builder builder;
#ifdef TALLOWICK_AUTOMATION
  // Only the build made for end-to-end tests reads its command line.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") builder.allow_automation(true);
  }
#endif

  // 1. The update plugin, then the process plugin.
  app::register_update_plugins(builder);
  // 2. The one managed state object, both slots empty, with what the
  // commands run on; 3. the command handler.
  app::add_program(builder);

  // 4. The application context, built on a thread of its own.
  auto outcome = app::build_context_on_own_thread(config::PageAssets(config::embedded_page()));
  if (const auto* e = std::get_if<app::ThreadNotCreated>(&outcome)) {
    fatal("unable to create thread with 8MiB stack: " + e->details);
  }
  if (const auto* e = std::get_if<app::ContextFailed>(&outcome)) {
    fatal("the generated application context failed during its creation: " + e->details);
  }

  // 5. Run; nothing follows a successful run.
  auto ran = std::move(builder).run(std::get<shell::AppContext>(std::move(outcome)));
  fatal("error while running application: " + ran.error());
}
