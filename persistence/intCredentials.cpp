/*
 * Turns passwords into stored text and checks digests against it. The salted hash is taken over
 * the digest, not the password itself, so a check needs only the digest, whichever form is stored.
 * The iteration count is the one piece of shared state, read atomically whenever a new hash is
 * made.
 */
#include "persistence/intCredentials.h"

#include "objectserver/shared/haldPasswordHash.h"
#include "platform/rtl/Exceptions.h"

#include <atomic>

namespace PasswordHash = Vantor4::haldPasswordHash;

namespace BaseStore::intCredentials {

namespace {
std::atomic<int> Iterations{PasswordHash::DefaultIterations};
} // namespace

std::string DigestPassword(const std::string& password) { return uZDSystem::HashString(password); }

std::string HashPassword(const std::string& password) {
    return PasswordHash::Make(DigestPassword(password), Iterations.load());
}

bool IsDigest(const std::string& text) {
    if (text.empty() || text.size() > 40) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsSaltedHash(const std::string& text) { return PasswordHash::IsStoredForm(text); }

bool SameSecret(const std::string& a, const std::string& b) {
    // Every byte of the longer text is looked at, so the time does not tell where they differ.
    const std::size_t n = std::max(a.size(), b.size());
    // A length difference must be recorded here: the loop pads the shorter text with zero bytes,
    // so "12" and "12" followed by a zero byte would otherwise compare equal.
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

bool MatchesDigest(const std::string& stored, const std::string& digest) {
    // Without this test two empty texts would pass SameSecret as equal, and an account with no
    // stored text would match an empty digest.
    if (stored.empty() || digest.empty()) return false;
    if (PasswordHash::IsStoredForm(stored)) return PasswordHash::Verify(stored, digest);
    return SameSecret(stored, digest);
}

std::string UpgradeHash(const std::string& stored) {
    // Hashing the stored digest gives the form HashPassword makes, so MatchesDigest still accepts
    // the same digest afterwards. Salted text fails IsDigest and is not hashed twice.
    return IsDigest(stored) ? PasswordHash::Make(stored, Iterations.load()) : stored;
}

int PasswordHashIterations() { return Iterations.load(); }

void SetPasswordHashIterations(int iterations) {
    if (iterations < 1 || iterations > PasswordHash::MaxIterations)
        throw Rtl::EConvertError("The iteration count must lie between 1 and " +
                                 std::to_string(PasswordHash::MaxIterations) + ".");
    Iterations.store(iterations);
}

} // namespace BaseStore::intCredentials
