/*
 * Makes and checks the stored form of a password. Make draws a random salt, derives a hash from it
 * with PBKDF2 and writes count, salt and hash as one text. Verify takes that text apart with
 * Parse, repeats the derivation with the stored salt and count, and compares the results. Spend
 * runs the same derivation and drops the result. No state is shared between calls.
 */
#include "objectserver/shared/haldPasswordHash.h"

#include "platform/rtl/Exceptions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

namespace Vantor4::haldPasswordHash {

namespace {

// A salt shorter than this is no salt worth the name.
constexpr std::size_t MinSaltSize = 8;

// Base64 takes 4 characters for every 3 bytes begun: a 16-byte salt gives 24 characters, a 32-byte
// hash 44. EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
std::string Base64(const std::uint8_t* data, std::size_t size) {
    std::string text(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

// Standard Base64 with padding; false for anything else.
bool FromBase64(const std::string& text, std::vector<std::uint8_t>& bytes) {
    // The upper limit bounds the work done on an overlong text: 4096 characters decode to at most
    // 3072 bytes.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The alphabet is checked here because EVP_DecodeBlock by itself tolerates white space
        // around the text.
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                           c == '/';
        // Padding only at the end, at most two.
        const bool pad = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alpha && !pad) return false;
    }
    // EVP_DecodeBlock counts padding as zero bytes, so these must be cut off afterwards: 24
    // characters ending in "==" decode to 18 bytes, of which 16 are data.
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.assign(3 * text.size() / 4, 0);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) < padding) return false;
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return true;
}

// Lengths are passed explicitly, so a NUL inside the secret counts as part of it. Failure raises
// an exception and never yields a half-filled hash.
std::array<std::uint8_t, HashSize> Derive(const std::string& secret, const std::vector<std::uint8_t>& salt,
                                          int iterations) {
    std::array<std::uint8_t, HashSize> out{};
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        throw Rtl::Exception("The password hash could not be computed.");
    return out;
}

// Empty parts are kept, so "a$$b" gives three parts and an empty text gives one. Parse relies on
// this to count the fields exactly.
std::vector<std::string> SplitAtDollar(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find('$', start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

} // namespace

bool Parse(const std::string& stored, int& iterations, std::vector<std::uint8_t>& salt,
           std::vector<std::uint8_t>& hash) {
    const auto parts = SplitAtDollar(stored);
    if (parts.size() != 4 || parts[0] != Algorithm) return false;
    const std::string& count = parts[1];
    // At most nine digits keep std::stoi within an int, since 999999999 still fits. Refusing a
    // leading zero leaves each count a single spelling.
    if (count.empty() || count.size() > 9 || count[0] == '0' ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(count);
    if (n < 1 || n > MaxIterations) return false;
    // Decoding goes into locals, so the caller's variables stay untouched when any part is
    // refused.
    std::vector<std::uint8_t> s, h;
    // The hash must have exactly HashSize bytes because Verify compares that many without looking
    // at the length again. The salt may be longer than the one Make writes.
    if (!FromBase64(parts[2], s) || s.size() < MinSaltSize || !FromBase64(parts[3], h) || h.size() != HashSize)
        return false;
    iterations = n;
    salt = std::move(s);
    hash = std::move(h);
    return true;
}

std::string Make(const std::string& secret, int iterations) {
    // The same limits as in Parse, so that Make cannot write a text that Verify would then refuse.
    if (iterations < 1 || iterations > MaxIterations)
        throw Rtl::EConvertError("The iteration count must lie between 1 and " + std::to_string(MaxIterations) + ".");
    std::vector<std::uint8_t> salt(SaltSize);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw Rtl::Exception("No random salt could be made.");
    const auto hash = Derive(secret, salt, iterations);
    return std::string(Algorithm) + "$" + std::to_string(iterations) + "$" + Base64(salt.data(), salt.size()) + "$" +
           Base64(hash.data(), hash.size());
}

// The count comes from the stored text and not from DefaultIterations, so passwords stored under
// another count still verify after the default changes.
bool Verify(const std::string& stored, const std::string& secret) {
    int iterations = 0;
    std::vector<std::uint8_t> salt, hash;
    if (!Parse(stored, iterations, salt, hash)) return false;
    const auto derived = Derive(secret, salt, iterations);
    return CRYPTO_memcmp(derived.data(), hash.data(), HashSize) == 0;
}

// A count outside the limits does nothing here, where Make would raise an exception. The time
// taken follows the count, so it matches a real check only when the caller passes the count real
// accounts use.
void Spend(const std::string& secret, int iterations) {
    if (iterations > 0 && iterations <= MaxIterations)
        Derive(secret, std::vector<std::uint8_t>(SaltSize, 0), iterations);
}

} // namespace Vantor4::haldPasswordHash
