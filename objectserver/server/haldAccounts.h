#pragma once
// The accounts a client must name to log in: user names with salted password hashes from a slow key-derivation
// function, read from the daemon's configuration. Failed logins are slowed down per client address, so that
// guessing passwords over the network takes too long to be worth it.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Vantor4 {

class ThaldAccounts {
public:
    // The accounts of the daemon's configuration text (the "HalvernDaemon" element's XML). A configuration without
    // accounts gives an empty set, which refuses every login.
    static std::shared_ptr<ThaldAccounts> FromConfiguration(const std::string& daemonXml);

    // True when User exists and Password matches its stored hash (constant-time comparison).
    bool Verify(const std::string& user, const std::string& password) const;

    // The stored form of a password: algorithm, iteration count, salt and hash in one text.
    static std::string HashPassword(const std::string& password, int iterations);

    // Login throttling by client address: how long the next attempt from Peer is held back, and the outcome of
    // an attempt.
    std::chrono::milliseconds FailureDelay(const std::string& peer);
    void RecordFailure(const std::string& peer);
    void RecordSuccess(const std::string& peer);

private:
    std::map<std::string, std::string> FHashes; // user -> stored hash
    std::chrono::milliseconds FBaseDelay{1000};
    std::mutex FLock;
    std::map<std::string, int> FFailures; // peer -> consecutive failures
};

} // namespace Vantor4
