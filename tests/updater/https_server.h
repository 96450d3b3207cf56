#pragma once
// A real https server on 127.0.0.1 for the tests: python3's http.server
// behind TLS, serving files from a directory (see https_server.py).

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tls_certificate.h"

namespace tallowick::shell::updater::testing {

class HttpsServer {
 public:
  // Starts the server and waits until it listens. Throws on failure.
  HttpsServer(const std::filesystem::path& root, const CertificateFiles& certificate);
  ~HttpsServer();  // stops it
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path) const;
  int port() const { return port_; }

  // Serves `content` at `path`, relative to the root (plus the suffixes of
  // https_server.py).
  void put(const std::string& path, const std::string& content) const;

  // Waits until a request for `path`, served with put(path + ".stall", ...),
  // has received all it will get; false if none comes within a minute.
  bool wait_until_stalled(const std::string& path) const;

  // Whether the test machine can run the server at all.
  static bool available();

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tallowick::shell::updater::testing
