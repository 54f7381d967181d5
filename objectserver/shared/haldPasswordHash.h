#pragma once
// The salted slow form in which passwords are kept, shared by the object server's accounts and the model's
// password credentials: "pbkdf2-sha256$ITERATIONS$SALT$HASH", salt (16 bytes when made here) and hash (32 bytes)
// in Base64 with padding.

#include <cstdint>
#include <string>
#include <vector>

namespace Vantor4::haldPasswordHash {

inline constexpr const char* Algorithm = "pbkdf2-sha256";
// What is used when nobody names a count.
inline constexpr int DefaultIterations = 200000;
// Counts outside 1..MaxIterations are refused when read, so that no stored text can make a check hang.
inline constexpr int MaxIterations = 10000000;
inline constexpr std::size_t SaltSize = 16;
inline constexpr std::size_t HashSize = 32;

// The stored form of a secret with a new random salt. Iterations outside 1..MaxIterations raise
// Rtl::EConvertError.
std::string Make(const std::string& secret, int iterations);
// True when Stored is of the stored form; its parts decoded.
bool Parse(const std::string& stored, int& iterations, std::vector<std::uint8_t>& salt, std::vector<std::uint8_t>& hash);
inline bool IsStoredForm(const std::string& stored) {
    int n = 0;
    std::vector<std::uint8_t> s, h;
    return Parse(stored, n, s, h);
}
// True when Secret derives the stored hash (constant-time comparison); false for text not of the stored form.
bool Verify(const std::string& stored, const std::string& secret);
// Spends the work of one check of that count, so that a missing account costs as much time as a real one.
void Spend(const std::string& secret, int iterations);

} // namespace Vantor4::haldPasswordHash
