#include "objectserver/server/haldAccounts.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Exceptions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

using namespace BaseRuntime;

namespace Vantor4 {

namespace {

constexpr std::size_t SaltSize = 16;
constexpr std::size_t HashSize = 32;
// A salt shorter than this is no salt worth the name.
constexpr std::size_t MinSaltSize = 8;

std::string Base64(const std::uint8_t* data, std::size_t size) {
    std::string text(4 * ((size + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

// Standard Base64 with padding; false for anything else.
bool FromBase64(const std::string& text, std::vector<std::uint8_t>& bytes) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        // Padding only at the end, at most two.
        const bool pad = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alpha && !pad) return false;
    }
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

std::array<std::uint8_t, HashSize> Derive(const std::string& password, const std::vector<std::uint8_t>& salt,
                                          int iterations) {
    std::array<std::uint8_t, HashSize> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw Rtl::Exception("The password hash could not be computed.");
    return out;
}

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

void LogNote(const std::string& text) {
    tcLog::Log()->LogMessage("Accounts: " + text);
}

} // namespace

bool ThaldAccounts::ParseStoredHash(const std::string& stored, int& iterations,
                                    std::vector<std::uint8_t>& salt, std::vector<std::uint8_t>& hash) {
    const auto parts = SplitAtDollar(stored);
    if (parts.size() != 4 || parts[0] != Algorithm) return false;
    const std::string& count = parts[1];
    if (count.empty() || count.size() > 9 || count[0] == '0' ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(count);
    if (n < 1 || n > MaxIterations) return false;
    std::vector<std::uint8_t> s, h;
    if (!FromBase64(parts[2], s) || s.size() < MinSaltSize || !FromBase64(parts[3], h) ||
        h.size() != HashSize)
        return false;
    iterations = n;
    salt = std::move(s);
    hash = std::move(h);
    return true;
}

std::string ThaldAccounts::HashPassword(const std::string& password, int iterations) {
    if (iterations < 1 || iterations > MaxIterations)
        throw Rtl::EConvertError("The iteration count must lie between 1 and " +
                                 std::to_string(MaxIterations) + ".");
    std::vector<std::uint8_t> salt(SaltSize);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw Rtl::Exception("No random salt could be made.");
    const auto hash = Derive(password, salt, iterations);
    return std::string(Algorithm) + "$" + std::to_string(iterations) + "$" +
           Base64(salt.data(), salt.size()) + "$" + Base64(hash.data(), hash.size());
}

bool ThaldAccounts::AddAccount(const std::string& user, const std::string& stored) {
    int iterations = 0;
    std::vector<std::uint8_t> salt, hash;
    if (user.empty() || !ParseStoredHash(stored, iterations, salt, hash)) return false;
    FHashes[user] = stored;
    FMaxIterations = std::max(FMaxIterations, iterations);
    return true;
}

std::shared_ptr<ThaldAccounts> ThaldAccounts::FromConfiguration(const std::string& daemonXml) {
    auto accounts = std::make_shared<ThaldAccounts>();
    Rtl::Intf<IxmlRoot> root;
    try {
        root = CoxmlRoot::CreateInstance(daemonXml, true);
    } catch (const std::exception&) {
        root = nullptr;
    }
    if (!root || !root->GetError() || root->GetError()->GetSeverity() > esInformational) {
        LogNote("the configuration could not be read; every login is refused.");
        return accounts;
    }
    const std::string path[] = {"HalvernDaemon", "accounts"};
    Rtl::Intf<IxmlReader> section;
    root->GetRipper()->RipNode(path, section, true, "");
    if (!section || !section->GetIsValid()) {
        LogNote("no accounts are configured; every login is refused.");
        return accounts;
    }
    // The base delay: attribute first, then element.
    std::int64_t delay = -1;
    if (auto attributes = section->GetAttributes()) delay = attributes->GetAsInt64("failureDelayMs", -1);
    if (delay < 0) {
        const std::string delayPath[] = {"failureDelayMs"};
        delay = section->GetRipper()->RipAsInt64(delayPath, -1);
    }
    if (delay >= 0) accounts->FBaseDelay = std::chrono::milliseconds(std::min<std::int64_t>(delay, 60000));

    const std::string userPath[] = {"user"};
    const std::string passwordPath[] = {"password"};
    for (auto account = section->First(); account && account->GetIsValid(); account = section->Next()) {
        if (account->GetTagName() != "account") continue;
        std::string user, stored;
        account->GetRipper()->RipAsString(userPath, user, "");
        account->GetRipper()->RipAsString(passwordPath, stored, "");
        if (user.empty()) {
            LogNote("an account without a user name is left out.");
            continue;
        }
        if (accounts->HasUser(user)) {
            // Which of two entries counts would be a guess: the first stays, the operator is told.
            LogNote("the user \"" + user + "\" is named more than once; only the first entry counts.");
            continue;
        }
        if (!accounts->AddAccount(user, stored))
            LogNote("the stored password of user \"" + user + "\" is not of the form \"" + Algorithm +
                    "$iterations$salt$hash\"; the account is left out.");
    }
    return accounts;
}

bool ThaldAccounts::Verify(const std::string& user, const std::string& password) const {
    const auto it = FHashes.find(user);
    int iterations = 0;
    std::vector<std::uint8_t> salt, hash;
    if (it == FHashes.end() || !ParseStoredHash(it->second, iterations, salt, hash)) {
        // Pay what a real account costs, so that timing does not tell which user names exist.
        if (FMaxIterations > 0) Derive(password, std::vector<std::uint8_t>(SaltSize, 0), FMaxIterations);
        return false;
    }
    const auto derived = Derive(password, salt, iterations);
    const bool equal = CRYPTO_memcmp(derived.data(), hash.data(), HashSize) == 0;
    return equal && !password.empty();
}

void ThaldAccounts::Prune(std::chrono::steady_clock::time_point now) {
    for (auto it = FFailures.begin(); it != FFailures.end();)
        it = now - it->second.Last > FailureMemory ? FFailures.erase(it) : std::next(it);
}

std::chrono::milliseconds ThaldAccounts::FailureDelay(const std::string& peer) {
    std::lock_guard lock(FLock);
    const auto now = std::chrono::steady_clock::now();
    int failures = 0;
    if (auto it = FFailures.find(peer); it != FFailures.end() && now - it->second.Last <= FailureMemory)
        failures = it->second.Count;
    const auto cap = std::max(FBaseDelay, std::chrono::milliseconds(MaxFailureDelay));
    auto delay = FBaseDelay;
    for (int i = 0; i < failures && delay < cap; ++i)
        delay *= 2;
    return std::min(delay, cap);
}

std::size_t ThaldAccounts::TrackedPeers() {
    std::lock_guard lock(FLock);
    return FFailures.size();
}

void ThaldAccounts::RecordFailure(const std::string& peer) {
    std::lock_guard lock(FLock);
    const auto now = std::chrono::steady_clock::now();
    // Many addresses must not make the table grow without end: old failures go first, then the quietest peer.
    if (FFailures.size() >= MaxTrackedPeers && !FFailures.count(peer)) {
        Prune(now);
        while (FFailures.size() >= MaxTrackedPeers)
            FFailures.erase(std::min_element(FFailures.begin(), FFailures.end(), [](const auto& a, const auto& b) {
                return a.second.Last < b.second.Last;
            }));
    }
    auto& entry = FFailures[peer];
    if (now - entry.Last > FailureMemory) entry.Count = 0;
    entry.Count = std::min(entry.Count + 1, 64);
    entry.Last = now;
}

void ThaldAccounts::RecordSuccess(const std::string& peer) {
    std::lock_guard lock(FLock);
    FFailures.erase(peer);
}

} // namespace Vantor4
