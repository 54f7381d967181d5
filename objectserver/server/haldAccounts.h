#pragma once
// The accounts a client must name to log in: user names with salted password hashes from a slow
// key-derivation function, read from the daemon's configuration. Failed logins are slowed down per client
// address, for all of that address's connections together (one attempt of an address is checked at a time, and
// not before the delay of its last failure has passed), and a user name is locked for a while after a run of
// failures, so that guessing passwords over the network takes too long to be worth it.
//
// Stored form of a password: "pbkdf2-sha256$ITERATIONS$SALT$HASH", salt (16 bytes when made here) and hash
// (32 bytes) in Base64 with padding. The configuration holds, inside "HalvernDaemon":
//   <accounts failureDelayMs="1000" lockoutFailures="10" lockoutMs="900000">
//     <account><user>NAME</user><password>STORED</password></account></accounts>
// (the settings may also be child elements of "accounts").

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
    // Failed logins in a row after which a user name is locked, and for how long.
    static constexpr int DefaultLockoutFailures = 10;
    static constexpr std::chrono::milliseconds DefaultLockout{15 * 60 * 1000};
    // User names whose failures are remembered at most (unknown names too: a lock must not tell which exist).
    static constexpr std::size_t MaxTrackedUsers = 4096;
    // The longest an attempt waits for its address's turn; then it is refused unchecked.
    static constexpr std::chrono::milliseconds MaxTurnWait{30000};

    static constexpr const char* RefusedText = "Login refused.";
    static constexpr const char* LockedText = "Login refused: the account is locked after too many failed logins.";

    enum class TOutcome { Accepted, Refused, Locked };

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

    // One login attempt from Peer, whole: waits for the address's turn, refuses a locked user name without
    // checking the password, checks it, and holds a refusal back by the address's delay before it returns. The
    // failures count for the address and for the user name; the lock is logged (name, address, never the
    // password).
    TOutcome Attempt(const std::string& user, const std::string& password, const std::string& peer);
    // True while User is locked.
    bool IsLocked(const std::string& user);

    std::size_t Count() const { return FHashes.size(); }
    // Client addresses with failures remembered now.
    std::size_t TrackedPeers();
    bool HasUser(const std::string& user) const { return FHashes.count(user) != 0; }
    std::chrono::milliseconds BaseDelay() const { return FBaseDelay; }
    void SetBaseDelay(std::chrono::milliseconds delay) { FBaseDelay = delay; }
    int LockoutFailures() const { return FLockoutFailures; }
    std::chrono::milliseconds Lockout() const { return FLockout; }
    // What counts as now for the failures and the locks: the steady clock, or a test's own clock (for tests whose
    // attempts never wait for their address's turn: the waits themselves keep to the steady clock).
    void SetClock(std::function<std::chrono::steady_clock::time_point()> now) { FNow = std::move(now); }
    void SetLockout(int failures, std::chrono::milliseconds duration)
    {
        FLockoutFailures = failures;
        FLockout = duration;
    }

private:
    struct TFailures {
        int Count = 0;
        std::chrono::steady_clock::time_point Last;
        // The address's turn: an attempt being checked, those waiting for it, and when the next may start.
        bool Busy = false;
        int Waiting = 0;
        std::chrono::steady_clock::time_point Next;
    };
    struct TUserFailures {
        int Count = 0;
        std::chrono::steady_clock::time_point Last;
        std::chrono::steady_clock::time_point LockedUntil;
    };
    // The delay for an address with Failures failures in a row (under the lock).
    std::chrono::milliseconds DelayFor(int failures) const;
    // Makes room in the address table for one more (under the lock).
    void MakeRoomForPeer(const std::string& peer, std::chrono::steady_clock::time_point now);
    // A failed attempt of User (a locked one included): counts it and locks the name at the run's end.
    void UserFailed(const std::string& user, const std::string& peer, std::chrono::steady_clock::time_point now);
    // Forgets failures older than FailureMemory (under the lock).
    void Prune(std::chrono::steady_clock::time_point now);

    std::map<std::string, std::string> FHashes; // user -> stored hash
    int FMaxIterations = 0;                     // the costliest account: what an unknown user is made to pay
    std::chrono::milliseconds FBaseDelay{DefaultFailureDelay};
    std::mutex FLock;
    std::map<std::string, TFailures> FFailures; // peer -> consecutive failures
    std::map<std::string, TUserFailures> FUsers; // user name -> consecutive failures and lock
    int FLockoutFailures = DefaultLockoutFailures;
    std::chrono::milliseconds FLockout{DefaultLockout};
    std::function<std::chrono::steady_clock::time_point()> FNow = [] { return std::chrono::steady_clock::now(); };
    std::condition_variable FTurn;
};

} // namespace Vantor4
