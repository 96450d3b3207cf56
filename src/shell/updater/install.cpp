/*
 * Installs a new executable by writing it to a temporary file beside the target and renaming that
 * file over the target. FileDescriptor and TemporaryFile act as scope guards. Any early return
 * closes the descriptor and deletes the temporary file; only keep(), called after a successful
 * rename, leaves the file in place.
 */
#include "shell/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace tallowick::shell::updater {
namespace {

std::string os_error(int code) {
  return std::generic_category().message(code);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    // fd_ is -1 after close(), so a descriptor is never closed twice.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that a failing close (a late write error) is seen.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// Loops because write may store fewer bytes than asked. After EINTR, the same remaining span is
// written again.
Expected<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(os_error(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Expected<void> replace_executable(const std::filesystem::path& target,
                                  std::span<const std::uint8_t> bytes) {
  const auto failed = [&](const std::string& why) {
    return fail("failed to install the update to " + target.string() + ": " + why);
  };
  struct stat old_file {};
  // The old mode is read here for fchmod later. A missing target fails before any temporary file
  // is made.
  if (::stat(target.c_str(), &old_file) != 0) return failed(os_error(errno));
  if (!S_ISREG(old_file.st_mode)) return failed("not a regular file");

  // A bare file name such as "app" has an empty parent, so the current directory is used. Staying
  // in the target's directory keeps the rename on one file system.
  const auto directory =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  // For example, /opt/app gives /opt/.app.update-XXXXXX. mkostemp rewrites the Xs in place, so
  // pattern then holds the real name for TemporaryFile.
  std::string pattern =
      (directory / ("." + target.filename().string() + ".update-XXXXXX")).string();
  FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!file.valid()) return failed("cannot create a temporary file: " + os_error(errno));
  TemporaryFile temporary(pattern);

  if (auto written = write_all(file.get(), bytes); !written) return failed(written.error());
  // Only the permission bits are copied, so setuid, setgid and sticky bits of the old file are not
  // carried over.
  if (::fchmod(file.get(), old_file.st_mode & 0777) != 0) return failed(os_error(errno));
  // Flushing before the rename means that after a crash, the name never points to a file whose
  // contents are not yet on disk.
  if (::fsync(file.get()) != 0) return failed(os_error(errno));
  if (file.close() != 0) return failed(os_error(errno));
  // Until this succeeds, the target is untouched and the guard still deletes the temporary file.
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return failed(os_error(errno));
  temporary.keep();

  // Make the rename itself durable; the new file is in place either way.
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is ignored, because the new file is already installed.
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

}  // namespace tallowick::shell::updater
