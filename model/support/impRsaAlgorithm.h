#pragma once
// The signing algorithm the kit tools register when the package loads: RSA with PKCS #1 v1.5 padding on the hash
// text itself (no digest), through OpenSSL. Encoding signs with a private key (PEM, PKCS #8), decoding recovers the
// signed bytes with the public key (PEM). Generated key pairs give the public key and a passphrase-protected
// PKCS #8 private key.

#include "model/support/impSignature.h"

#include <string>

namespace BaseModelSupport {

class TRsaAlgorithm : public TAbstractAlgorithm {
    TN_CLASS(TRsaAlgorithm, TAbstractAlgorithm)
public:
    void Decode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) override;
    void Encode(Rtl::TStream* source, Rtl::TStream* target, const std::string& key) override;
    std::string GetName() override;
    // text: the passphrase of the private key (empty: an unprotected key).
    void GenerateKeys(const std::string& text, std::string& publicKey, std::string& privateKey) override;
};

namespace impRsaAlgorithm {
inline constexpr const char* AlgorithmName = "RSA-PKCS1";
// The key in PEM without protection, or empty when the passphrase does not open it.
std::string DecryptPrivateKey(const std::string& protectedPem, const std::string& passphrase);
// The key protected by the passphrase (AES-256-CBC, PKCS #8); empty when the key cannot be read.
std::string ProtectPrivateKey(const std::string& pem, const std::string& passphrase);
// Standard Base64 (RFC 2045 alphabet, padded, one line) and back; decoding passes white space by and answers
// false for other characters outside the alphabet.
std::string EncodeBase64(const std::string& bytes);
bool DecodeBase64(const std::string& text, std::string& bytes);
// Overwrites the text's bytes before it is emptied.
void Wipe(std::string& secret);
} // namespace impRsaAlgorithm

} // namespace BaseModelSupport
