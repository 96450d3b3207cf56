// Runs the real executable where it cannot start and checks its fatal stop.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// The parent's environment, which is copied for the child minus the two display variables.
extern char** environ;

namespace {

// The status stays -1 when the pipe or the spawn fails, or when the child does not exit normally;
// err collects everything the child wrote to standard error.
struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the program without DISPLAY and WAYLAND_DISPLAY, with `args`.
Outcome run_without_display(const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_s{TALLOWICK_BINARY};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error becomes the pipe's write end, and the child drops its inherited
  // read end.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own copy of the write end, or the read loop below would never see
  // end-of-file.
  close(pipe_fds[1]);
  Outcome outcome;
  if (rc != 0) {
    close(pipe_fds[0]);
    return outcome;
  }
  char buffer[4096];
  // Reads until end-of-file, which comes only after every copy of the write end, the child's
  // included, is closed.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    outcome.err.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(Startup, WithoutADisplayStopsWithStatus101) {
  // Arguments change nothing, whatever they are.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"--automation"}, {"x", "--help"}}) {
    const auto outcome = run_without_display(args);
    EXPECT_EQ(outcome.status, 101);
    EXPECT_TRUE(outcome.err.starts_with("error while running application: ")) << outcome.err;
    // find returns the first newline, which equals size minus 1 only when the one newline is the
    // last character: for "abc\n" that is 3 == 4 - 1.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  }
}

}  // namespace
