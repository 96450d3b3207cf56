#pragma once
// Throwaway self-signed certificates for the test server, made with OpenSSL.

#include <filesystem>
#include <string>

namespace tallowick::shell::updater::testing {

struct CertificateFiles {
  std::filesystem::path certificate;  // PEM; also the CA file that trusts it
  std::filesystem::path private_key;  // PEM
};

// Writes "<name>.crt" and "<name>.key" into `directory`, for the subject
// alternative names `alt_names` (e.g. "IP:127.0.0.1,DNS:localhost").
// Throws on failure.
CertificateFiles make_self_signed_certificate(const std::filesystem::path& directory,
                                              const std::string& name,
                                              const std::string& alt_names);

}  // namespace tallowick::shell::updater::testing
