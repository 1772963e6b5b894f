/*
 * Reads a PE file's certificate table and parses the PKCS#7 SignedData in it with OpenSSL. It
 * takes the signer's subject, pulls the DigestInfo out of the SpcIndirectDataContent, recomputes
 * the file's digest over every byte except the checksum, the security directory entry and the
 * table, and verifies the signer's signature over the content. ReadPackageSignature fills a
 * PackageSignature step by step, and an early return leaves later fields false. PublisherProblems
 * then turns that record and a configured publisher name into sentences.
 */
#include "Authenticode.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

#include "JsonText.h"
#include "format/PackageFile.h"
#include "format/PeSignature.h"

namespace pkgbuild {

using tooltext::JsonString;

namespace {

// SpcIndirectDataContent, the content type of an Authenticode signature.
const char* kSpcIndirectData = "1.3.6.1.4.1.311.2.1.4";

// Adapts an OpenSSL free function to std::unique_ptr, so each object is freed on every return
// path.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using SigPtr = std::unique_ptr<X509_SIG, Deleter<X509_SIG, X509_SIG_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
// PKCS7_get0_signers returns a new stack of certificates that stay owned by the message, so only
// the stack is freed.
void FreeCertificates(STACK_OF(X509) * s) { sk_X509_free(s); }  // the certificates belong to the message
using CertsPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertificates>>;

// The name is printed in RFC 2253 order, comma-separated, for example "CN=...,O=...". An empty
// string means it could not be printed.
std::string OneLine(X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253) < 0) return std::string();
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> CommonNames(X509_NAME* name) {
  std::vector<std::string> names;
  // Starting from -1, each call finds the next commonName after `at`, so every CN is visited once,
  // in order.
  for (int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1); at >= 0;
       at = X509_NAME_get_index_by_NID(name, NID_commonName, at)) {
    unsigned char* text = nullptr;
    const int n = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    // A CN that cannot be converted to UTF-8 still adds an empty entry, so the count of names
    // stays right.
    names.push_back(n >= 0 && text ? std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n))
                                   : std::string());
    OPENSSL_free(text);
  }
  return names;
}

// The DER of the signed content (an SpcIndirectDataContent SEQUENCE), or empty.
std::string IndirectDataContent(PKCS7* p7) {
  // The caller has already checked that p7->d.sign is not null.
  PKCS7* inner = p7->d.sign->contents;
  char oid[64] = {};
  if (!inner || !inner->type || OBJ_obj2txt(oid, sizeof oid, inner->type, 1) <= 0 ||
      std::string(oid) != kSpcIndirectData)
    return std::string();
  ASN1_TYPE* other = inner->d.other;
  if (!other || other->type != V_ASN1_SEQUENCE || !other->value.sequence) return std::string();
  // For a SEQUENCE, OpenSSL stores the whole encoding, tag and length included, which is why
  // SequenceValue strips them later.
  return std::string(reinterpret_cast<const char*>(other->value.sequence->data),
                     static_cast<size_t>(other->value.sequence->length));
}

// Steps into the SEQUENCE at der and returns its value; false for anything else.
bool SequenceValue(const std::string& der, std::string& value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  long length = 0;
  int tag = 0, cls = 0;
  const int ret = ASN1_get_object(&p, &length, &tag, &cls, static_cast<long>(der.size()));
  // Bit 0x80 of the return value marks a parse error. The value must be a constructed SEQUENCE.
  if ((ret & 0x80) || tag != V_ASN1_SEQUENCE || !(ret & V_ASN1_CONSTRUCTED)) return false;
  const size_t header = static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(der.data()));
  // For example, 300 bytes with a 4-byte header and a length of 296 give bytes 4..299. A length
  // that runs past the end is rejected.
  if (header + static_cast<size_t>(length) > der.size()) return false;
  value = der.substr(header, static_cast<size_t>(length));
  return true;
}

// The DigestInfo of an SpcIndirectDataContent: its second element.
SigPtr SignedDigest(const std::string& content) {
  std::string value;
  if (!SequenceValue(content, value)) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(value.data());
  const unsigned char* const end = p + value.size();
  long length = 0;
  int tag = 0, cls = 0;
  // This reads only the header of the first element, so its content can be skipped to reach the
  // second element.
  const int ret = ASN1_get_object(&p, &length, &tag, &cls, static_cast<long>(value.size()));
  // Checks that the skip stays inside the value.
  if ((ret & 0x80) || length > end - p) return nullptr;
  p += length;  // the SpcAttributeTypeAndOptionalValue
  // A DigestInfo has the same shape as X509_SIG: an algorithm followed by an octet string.
  return SigPtr(d2i_X509_SIG(nullptr, &p, end - p));
}

bool HashRange(pkg::PackageFile& file, EVP_MD_CTX* ctx, uint64_t from, uint64_t to) {
  std::string buffer(1 << 16, '\0');
  while (from < to) {
    // Reads in 64 KiB chunks; for example, the range 0..100000 takes 65536 bytes and then 34464.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - from));
    if (!file.ReadExact(from, &buffer[0], n) || EVP_DigestUpdate(ctx, buffer.data(), n) != 1) return false;
    from += n;
  }
  return true;
}

// The Authenticode digest: every byte of the file but the checksum field, the security
// directory entry and the certificate table.
std::string FileDigest(pkg::PackageFile& file, const pkg::PeSignatureLayout& layout, const EVP_MD* md) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return std::string();
  // Widened to 64 bits so that offset plus size cannot wrap.
  const uint64_t tableEnd = uint64_t(layout.tableOffset) + layout.tableSize;
  // The four ranges run in file order and skip the 4-byte checksum, the 8-byte directory entry and
  // the table. Bytes after the table are hashed too. A range whose start is at or past its end
  // adds nothing.
  if (!HashRange(file, ctx.get(), 0, layout.checksumOffset) ||
      !HashRange(file, ctx.get(), layout.checksumOffset + 4, layout.directoryOffset) ||
      !HashRange(file, ctx.get(), layout.directoryOffset + 8, layout.tableOffset) ||
      !HashRange(file, ctx.get(), tableEnd, file.Size()))
    return std::string();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1) return std::string();
  return std::string(reinterpret_cast<char*>(digest), n);
}

// The signer's signature over its signed attributes, whose message digest must be that of
// the content (the SpcIndirectDataContent without its own tag and length).
bool SignatureVerifies(PKCS7* p7, const std::string& content) {
  std::string value;
  if (!SequenceValue(content, value)) return false;
  // The signed messageDigest attribute covers the content without its own tag and length.
  BioPtr data(BIO_new_mem_buf(value.data(), static_cast<int>(value.size())));
  if (!data) return false;
  // No chain: the publisher's certificate is judged by the name it carries and, on
  // Windows, by the system's trusted roots.
  const bool ok = PKCS7_verify(p7, nullptr, nullptr, data.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
  // Clears OpenSSL's error queue so a failed verification leaves nothing for later OpenSSL calls
  // to find.
  ERR_clear_error();
  return ok;
}

}  // namespace

PackageSignature ReadPackageSignature(const std::string& path, uint64_t packageEnd) {
  PackageSignature s;
  pkg::PackageFile file(path);
  const pkg::PeSignatureLayout layout = pkg::ReadPeSignatureLayout(file);
  s.hasTable = layout.HasTable();
  // Without a table, every other field stays false or empty.
  if (!s.hasTable) return s;
  s.packageInside = pkg::PackageInsideSignature(layout, packageEnd);
  std::string der;
  if (!pkg::ReadAuthenticodeSignedData(file, layout, der)) {
    s.error = "the certificate table holds no PKCS#7 signature";
    return s;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
  // The parse error, if any, is recorded in `s.error` below; the OpenSSL queue is not kept.
  ERR_clear_error();
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign) {
    s.error = "the signature is not a PKCS#7 SignedData";
    return s;
  }
  // isSigned is set before the signer is checked. A missing signer certificate records an error,
  // but the digest is still checked.
  s.isSigned = true;
  CertsPtr signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
  ERR_clear_error();
  if (signers && sk_X509_num(signers.get()) > 0) {
    X509_NAME* subject = X509_get_subject_name(sk_X509_value(signers.get(), 0));
    s.signerSubject = OneLine(subject);
    s.signerCommonNames = CommonNames(subject);
  } else {
    s.error = "the signature does not carry its signer's certificate";
  }

  const std::string content = IndirectDataContent(p7.get());
  const SigPtr signedDigest = SignedDigest(content);
  if (!signedDigest) {
    // Keeps an earlier error, such as a missing signer, instead of overwriting it.
    if (s.error.empty()) s.error = "the signature holds no Authenticode digest";
    return s;
  }
  const X509_ALGOR* algorithm = nullptr;
  const ASN1_OCTET_STRING* expected = nullptr;
  X509_SIG_get0(signedDigest.get(), &algorithm, &expected);
  const ASN1_OBJECT* oid = nullptr;
  X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
  const EVP_MD* md = EVP_get_digestbyobj(oid);
  if (!md) {
    if (s.error.empty()) s.error = "the signature's digest algorithm is unknown";
    return s;
  }
  s.digestAlgorithm = EVP_MD_get0_name(md);
  const std::string actual = FileDigest(file, layout, md);
  // Both the length and the bytes must match. An empty digest, from a read or hash failure, counts
  // as a mismatch.
  s.digestMatches = !actual.empty() && actual.size() == static_cast<size_t>(ASN1_STRING_length(expected)) &&
                    actual.compare(0, actual.size(), reinterpret_cast<const char*>(ASN1_STRING_get0_data(expected)),
                                   actual.size()) == 0;
  // The signature counts as valid only if there is a signer certificate to verify it with.
  s.signatureValid = signers && sk_X509_num(signers.get()) > 0 && SignatureVerifies(p7.get(), content);
  return s;
}

std::vector<std::string> PublisherProblems(const std::string& pin, const PackageSignature& s) {
  std::vector<std::string> problems;
  // With no publisher configured, there is nothing to check against.
  if (pin.empty()) return problems;
  // JsonString quotes and escapes the name, so control bytes in it cannot upset the message.
  const std::string names = "the update publisher " + JsonString(pin);
  if (!s.isSigned) {
    problems.push_back("names " + names + " but carries no Authenticode signature" +
                       (s.error.empty() ? "" : " (" + s.error + ")"));
    // An unsigned file gets this single problem, since the checks below would only repeat it.
    return problems;
  }
  // The subject must hold exactly one CN, equal to the pin. A subject with two CNs fails even when
  // one of them matches.
  if (s.signerCommonNames.size() != 1 || s.signerCommonNames[0] != pin)
    problems.push_back("is signed by " + (s.signerSubject.empty() ? "an unknown signer" : JsonString(s.signerSubject)) +
                       ", not by " + names);
  if (!s.digestMatches)
    problems.push_back("its signature's digest does not match the file: it was changed after it was signed");
  if (!s.signatureValid) problems.push_back("its signature does not verify with its signer's certificate");
  if (!s.packageInside) problems.push_back("its package lies outside the signed part of the file");
  return problems;
}

}  // namespace pkgbuild
