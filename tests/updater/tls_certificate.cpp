/*
 * Makes a throwaway P-256 key and a self-signed CA certificate with OpenSSL, then writes both as
 * PEM files. The key, the certificate and the files are held by unique_ptrs with custom deleters,
 * so a throw from any failed step still frees them. The certificate is valid from one hour before
 * now until 24 hours after, and its subject alternative names come from the caller.
 */
#include "tls_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace tallowick::shell::updater::testing {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Turns every failed OpenSSL step into a runtime_error that names the step.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject, and there is no config database. "hash" for the
  // subject key identifier is computed from the certificate's public key, so the key must be set
  // first.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "extension");
  // The extension is freed whether or not adding it succeeded, before require can throw.
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  require(added, "add extension");
}

std::unique_ptr<std::FILE, FileClose> open_for_writing(const std::filesystem::path& path) {
  // The returned owner closes the file when it is destroyed. At 446 and 447 that happens at the
  // end of each statement, after the PEM write.
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  require(file != nullptr, "open output file");
  return file;
}

}  // namespace

CertificateFiles make_self_signed_certificate(const std::filesystem::path& directory,
                                              const std::string& name,
                                              const std::string& alt_names) {
  const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  const std::unique_ptr<X509, CertFree> cert(X509_new());
  require(cert != nullptr, "certificate");
  X509* c = cert.get();

  // Version value 2 means X.509 v3, which is needed for extensions.
  require(X509_set_version(c, 2) == 1, "version");
  require(ASN1_INTEGER_set(X509_get_serialNumber(c), 1) == 1, "serial");
  // Starting an hour in the past keeps small clock differences from making the certificate not yet
  // valid.
  require(X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr, "not before");
  require(X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600) != nullptr, "not after");
  require(X509_set_pubkey(c, key.get()) == 1, "public key");
  X509_NAME* subject = X509_get_subject_name(c);
  require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1,
                                     0) == 1,
          "subject");
  // Setting the issuer to the subject makes the certificate self-issued.
  require(X509_set_issuer_name(c, subject) == 1, "issuer");
  // CA:TRUE together with keyCertSign lets the certificate serve as its own trust anchor in the CA
  // file.
  add_extension(c, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(c, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(c, NID_subject_key_identifier, "hash");
  add_extension(c, NID_subject_alt_name, alt_names.c_str());
  // Signing must come last, because any later change to the fields would invalidate the signature.
  require(X509_sign(c, key.get(), EVP_sha256()) > 0, "signing");

  CertificateFiles files{directory / (name + ".crt"), directory / (name + ".key")};
  require(PEM_write_X509(open_for_writing(files.certificate).get(), c) == 1, "write certificate");
  require(PEM_write_PrivateKey(open_for_writing(files.private_key).get(), key.get(), nullptr,
                               nullptr, 0, nullptr, nullptr) == 1,
          "write key");
  return files;
}

}  // namespace tallowick::shell::updater::testing
