#include "model/support/impRsaAlgorithm.h"

#include "platform/rtl/Streams.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <vector>

namespace BaseModelSupport {

using namespace BaseRuntime;

namespace {

struct TBioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct TPkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using TBio = std::unique_ptr<BIO, TBioFree>;
using TPkey = std::unique_ptr<EVP_PKEY, TPkeyFree>;
using TCtx = std::unique_ptr<EVP_PKEY_CTX, TCtxFree>;

// Never asks a terminal: a key that needs a passphrase and got none is not opened.
int NoPassphrase(char*, int, int, void*) { return 0; }

int GivenPassphrase(char* buffer, int size, int, void* user) {
    const auto* pass = static_cast<const std::string*>(user);
    if (!pass || pass->empty() || static_cast<int>(pass->size()) > size) return 0;
    pass->copy(buffer, pass->size());
    return static_cast<int>(pass->size());
}

TBio ReadBio(const std::string& text) { return TBio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

[[noreturn]] void Fail(const std::string& message) { throw ESignature(message, 1000, NelkoES_Warning); }

std::string RestOf(Rtl::TStream* source) {
    const std::int64_t count = source->Size() - source->Position();
    std::string bytes(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
    if (!bytes.empty()) source->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

bool IsRsa(EVP_PKEY* key) { return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA; }

} // namespace

std::string TRsaAlgorithm::GetName() { return impRsaAlgorithm::AlgorithmName; }

void TRsaAlgorithm::Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) {
    TBio bio = ReadBio(key);
    TPkey pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    if (!pkey || !IsRsa(pkey.get())) Fail("The signing key is not an open RSA private key.");
    const std::string bytes = RestOf(source);
    TCtx ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) <= 0)
        Fail("The content cannot be signed with this key.");
    std::vector<unsigned char> out(length);
    if (EVP_PKEY_sign(ctx.get(), out.data(), &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size()) <= 0)
        Fail("The content cannot be signed with this key.");
    target->WriteBuffer(out.data(), static_cast<std::int64_t>(length));
}

void TRsaAlgorithm::Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) {
    TBio bio = ReadBio(key);
    TPkey pkey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    if (!pkey || !IsRsa(pkey.get())) Fail("The certificate's public key is not an RSA public key.");
    const std::string bytes = RestOf(source);
    TCtx ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        Fail("The signature cannot be checked with this key.");
    std::vector<unsigned char> out(static_cast<std::size_t>(EVP_PKEY_get_size(pkey.get())) + 1);
    std::size_t length = out.size();
    // Bytes that this key did not sign recover nothing: the check that follows then fails.
    if (EVP_PKEY_verify_recover(ctx.get(), out.data(), &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size()) <= 0)
        return;
    target->WriteBuffer(out.data(), static_cast<std::int64_t>(length));
}

void TRsaAlgorithm::GenerateKeys(const std::string& text, std::string& publicKey, std::string& privateKey) {
    publicKey.clear();
    privateKey.clear();
    TPkey pkey(EVP_RSA_gen(2048));
    if (!pkey) Fail("No RSA key pair could be made.");
    TBio pub(BIO_new(BIO_s_mem()));
    TBio priv(BIO_new(BIO_s_mem()));
    const EVP_CIPHER* cipher = text.empty() ? nullptr : EVP_aes_256_cbc();
    if (!pub || !priv || PEM_write_bio_PUBKEY(pub.get(), pkey.get()) != 1 ||
        PEM_write_bio_PKCS8PrivateKey(priv.get(), pkey.get(), cipher, nullptr, 0, GivenPassphrase,
                                      const_cast<std::string*>(&text)) != 1)
        Fail("No RSA key pair could be made.");
    publicKey = BioText(pub.get());
    privateKey = BioText(priv.get());
}

namespace impRsaAlgorithm {

void Wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

std::string DecryptPrivateKey(const std::string& protectedPem, const std::string& passphrase) {
    TBio bio = ReadBio(protectedPem);
    TPkey pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, GivenPassphrase, const_cast<std::string*>(&passphrase))
                   : nullptr);
    if (!pkey || !IsRsa(pkey.get())) return {};
    TBio out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PKCS8PrivateKey(out.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
    std::string pem = BioText(out.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    if (n > 0) OPENSSL_cleanse(data, static_cast<std::size_t>(n));
    return pem;
}

std::string EncodeBase64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
    if (clean.empty()) return true;
    if (clean.size() % 4 != 0) return false;
    std::string out(clean.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return false;
    std::size_t size = static_cast<std::size_t>(n);
    if (clean.back() == '=') --size;
    if (clean[clean.size() - 2] == '=') --size;
    out.resize(size);
    bytes = std::move(out);
    return true;
}

std::string ProtectPrivateKey(const std::string& pem, const std::string& passphrase) {
    TBio bio = ReadBio(pem);
    TPkey pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
    if (!pkey || passphrase.empty()) return {};
    TBio out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PKCS8PrivateKey(out.get(), pkey.get(), EVP_aes_256_cbc(), nullptr, 0, GivenPassphrase,
                                              const_cast<std::string*>(&passphrase)) != 1)
        return {};
    return BioText(out.get());
}

} // namespace impRsaAlgorithm

namespace {
// Registered when the package loads, taken out again when it unloads.
struct TRsaRegistration {
    Rtl::Intf<IAlgorithm> Algorithm;
    TRsaRegistration() : Algorithm(Rtl::New<TRsaAlgorithm>()) { AlgorithmManager()->Add(Algorithm.get()); }
    ~TRsaRegistration() {
        try {
            Rtl::Intf<IAlgorithmMgr> manager = AlgorithmManager();
            for (std::int32_t i = manager->GetCount() - 1; i >= 0; --i)
                if (manager->GetAlgorithms(i).get() == Algorithm.get()) manager->Delete(i);
        } catch (...) {
        }
    }
} const RegisterRsa;
} // namespace

} // namespace BaseModelSupport
