/*
 * Provides the certificate and key files that HTTPS on loopback uses. LoadOrMake settles the two
 * paths and keeps a pair that is already there; otherwise it calls Make. Make builds and signs
 * everything in memory first and opens the files only once that has worked, so a failure in
 * OpenSSL leaves the folder's files untouched.
 */
#include "server/common/SelfSignedCertificate.h"

#include <fcntl.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace hummbox::server::crypto {
namespace fs = std::filesystem;
namespace {

// One deleter for four handle types, the overload picked by the pointer's type. unique_ptr skips
// it for null, which fclose could not take.
struct Free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Created for the owner alone before anything is written to it.
std::unique_ptr<std::FILE, Free> OpenPrivate(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w");
  // fdopen takes over the descriptor only when it succeeds, so on failure it is closed by hand.
  if (!f) ::close(fd);
  return std::unique_ptr<std::FILE, Free>(f);
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate, because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  // X509_add_ext stores a copy, so `ext` still frees its own; -1 appends at the end.
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

}  // namespace

bool SelfSignedCertificate::Make(const fs::path& folder, std::string& error) {
  std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, Free> cert(X509_new());
  // Versions count from zero here: 2 means X.509 v3, the first with extensions.
  bool ok = key && cert && X509_set_version(cert.get(), 2) == 1;
  if (ok) {
    // A random serial, so a remade certificate is never mistaken for an older one.
    unsigned char serial[16];
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    ok = random && std::fread(serial, 1, sizeof serial, random) == sizeof serial;
    if (random) std::fclose(random);
    // The bytes are read as a big-endian number, so clearing this top bit (0xFF becomes 0x7F)
    // keeps the serial's encoding within 16 bytes.
    serial[0] &= 0x7F;
    BIGNUM* bn = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
    ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
  }
  if (ok) {
    // Valid from an hour ago, so a clock that is a little behind does not find the certificate not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    // The order matters: the subject is filled before it is copied as the issuer, and signing
    // comes last because the signature covers all the other fields.
    ok = X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                    -1, 0) == 1 &&
         X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key.get()) == 1 &&
         AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
         X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  }
  if (!ok) {
    error = "cannot make a loopback certificate";
    return false;
  }
  auto keyOut = OpenPrivate(folder / kKeyFile);
  auto certOut = OpenPrivate(folder / kCertificateFile);
  // Flushing here brings out write errors that stdio still holds back, such as a full disk; the
  // fclose in the deleter ignores its result.
  ok = keyOut && certOut && PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
       PEM_write_X509(certOut.get(), cert.get()) == 1 && std::fflush(keyOut.get()) == 0 &&
       std::fflush(certOut.get()) == 0;
  if (!ok) error = "cannot write the loopback certificate to " + folder.string();
  return ok;
}

bool SelfSignedCertificate::LoadOrMake(const fs::path& folder, SelfSignedCertificate& out, std::string& error) {
  std::error_code ec;
  if (!fs::exists(folder, ec) && fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  out.certificate_ = folder / kCertificateFile;
  out.key_ = folder / kKeyFile;
  // With either file missing both are made anew, since a certificate is of use only with its own
  // key.
  if (fs::is_regular_file(out.certificate_, ec) && fs::is_regular_file(out.key_, ec)) return true;
  return Make(folder, error);
}

}  // namespace hummbox::server::crypto
