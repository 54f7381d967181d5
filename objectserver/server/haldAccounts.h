#pragma once
// The accounts a client must name to log in: user names with salted password hashes from a slow
// key-derivation function, read from the daemon's configuration. Failed logins are slowed down per client
// address, so that guessing passwords over the network takes too long to be worth it.
//
// Stored form of a password: "pbkdf2-sha256$ITERATIONS$SALT$HASH", salt (16 bytes when made here) and hash
// (32 bytes) in Base64 with padding. The configuration holds, inside "HalvernDaemon":
//   <accounts
//   failureDelayMs="1000"><account><user>NAME</user><password>STORED</password></account></accounts>
// ("failureDelayMs" may also be a child element of "accounts").

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantor4 {

class ThaldAccounts {
public:
    // The stored form is the one of objectserver/shared/haldPasswordHash.h.
    static constexpr const char* Algorithm = "pbkdf2-sha256";
    // What the password tool uses when the operator names no count.
    static constexpr int DefaultIterations = 200000;
    // Counts outside 1..MaxIterations are refused when read, so that no configuration can make a login hang.
    static constexpr int MaxIterations = 10000000;
    static constexpr std::chrono::milliseconds DefaultFailureDelay{1000};
    // The longest a failed attempt is held back, unless the base delay itself is longer.
    static constexpr std::chrono::milliseconds MaxFailureDelay{5000};
    // Failures older than this no longer slow a peer down.
    static constexpr std::chrono::minutes FailureMemory{15};
    // Client addresses whose failures are remembered at most; beyond it the longest quiet one is forgotten.
    static constexpr std::size_t MaxTrackedPeers = 4096;

    ThaldAccounts() = default;

    // The accounts of the daemon's configuration text (the "HalvernDaemon" element's XML). A configuration
    // without accounts gives an empty set, which refuses every login. An account whose stored hash is not of
    // the stored form, or a user named twice, is left out (and logged, without the hash).
    static std::shared_ptr<ThaldAccounts> FromConfiguration(const std::string& daemonXml);

    // Adds or replaces an account; false (and nothing added) when Stored is not of the stored form.
    bool AddAccount(const std::string& user, const std::string& stored);

    // True when User exists and Password matches its stored hash (constant-time comparison). An unknown user
    // costs as much time as a known one, so that the answer's delay does not tell which names exist.
    bool Verify(const std::string& user, const std::string& password) const;

    // The stored form of a password: algorithm, iteration count, salt and hash in one text. Iterations
    // outside 1..MaxIterations raise Rtl::EConvertError.
    static std::string HashPassword(const std::string& password, int iterations);
    // True when Stored is of the stored form; its parts decoded.
    static bool ParseStoredHash(const std::string& stored, int& iterations, std::vector<std::uint8_t>& salt,
                                std::vector<std::uint8_t>& hash);

    // Login throttling by client address: how long the next attempt from Peer is held back, and the outcome
    // of an attempt. The delay doubles with each consecutive failure, up to MaxFailureDelay (or the base
    // delay when that is longer); a success resets it.
    std::chrono::milliseconds FailureDelay(const std::string& peer);
    void RecordFailure(const std::string& peer);
    void RecordSuccess(const std::string& peer);

    std::size_t Count() const { return FHashes.size(); }
    // Client addresses with failures remembered now.
    std::size_t TrackedPeers();
    bool HasUser(const std::string& user) const { return FHashes.count(user) != 0; }
    std::chrono::milliseconds BaseDelay() const { return FBaseDelay; }
    void SetBaseDelay(std::chrono::milliseconds delay) { FBaseDelay = delay; }

private:
    struct TFailures {
        int Count = 0;
        std::chrono::steady_clock::time_point Last;
    };
    // Forgets failures older than FailureMemory (under the lock).
    void Prune(std::chrono::steady_clock::time_point now);

    std::map<std::string, std::string> FHashes; // user -> stored hash
    int FMaxIterations = 0;                     // the costliest account: what an unknown user is made to pay
    std::chrono::milliseconds FBaseDelay{DefaultFailureDelay};
    std::mutex FLock;
    std::map<std::string, TFailures> FFailures; // peer -> consecutive failures
};

} // namespace Vantor4
