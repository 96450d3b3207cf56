/*
 * Runs the test https server as a python3 child process and talks to it through one pipe and the
 * filesystem. The constructor spawns the interpreter on the server script, passing the root
 * directory and the certificate files. It then reads the child's first stdout line as the port the
 * child listens on. The destructor sends SIGTERM and reaps the child. put writes files under the
 * root for the child to serve, and wait_until_stalled polls that root for a marker file.
 */
#include "https_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace tallowick::shell::updater::testing {
namespace {

// Reads one line from `fd` (the server's first output); empty at end of file.
std::string read_line(int fd) {
  // Reads one byte at a time so nothing past the newline is consumed. A child that exits without a
  // newline yields what it wrote, possibly nothing.
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

bool HttpsServer::available() {
  return std::filesystem::exists(TALLOWICK_TEST_PYTHON) &&
         std::filesystem::exists(TALLOWICK_TEST_HTTPS_SERVER);
}

HttpsServer::HttpsServer(const std::filesystem::path& root, const CertificateFiles& certificate)
    : root_(root) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("test server: pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end. Both original pipe descriptors are closed in
  // the child, so only its stdout holds the pipe open.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);

  std::vector<std::string> args{TALLOWICK_TEST_PYTHON, TALLOWICK_TEST_HTTPS_SERVER, root.string(),
                                certificate.certificate.string(), certificate.private_key.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("test server: cannot start python3");
  }
  // The parent's write end is closed by now, so read_line sees end of file once the child's stdout
  // closes instead of blocking for ever.
  const std::string line = read_line(pipe_fds[0]);
  ::close(pipe_fds[0]);
  try {
    // stoi throws on a line without a leading number, such as the empty line from a child that
    // died. That case and a non-positive number both count as a failed start.
    port_ = std::stoi(line);
  } catch (...) {
    port_ = 0;
  }
  // No destructor runs when a constructor throws, so the child is stopped and reaped here.
  if (port_ <= 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("test server did not start: '" + line + "'");
  }
}

HttpsServer::~HttpsServer() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpsServer::put(const std::string& path, const std::string& content) const {
  const std::filesystem::path file = root_ / path;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete once put returns.
  std::ofstream(file, std::ios::binary) << content;
}

bool HttpsServer::wait_until_stalled(const std::string& path) const {
  // Only watches for the file `<path>.stalled` under the root, checking every 10 ms for up to a
  // minute.
  const auto marker = root_ / (path + ".stalled");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(marker)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tallowick::shell::updater::testing
