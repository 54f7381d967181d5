#include "objectserver/server/haldAccounts.h"

#include "objectserver/shared/haldPasswordHash.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Exceptions.h"


#include <algorithm>
#include <array>

using namespace BaseRuntime;

namespace Vantor4 {

namespace {

void LogNote(const std::string& text) {
    tcLog::Log()->LogMessage("Accounts: " + text);
}

} // namespace

bool ThaldAccounts::ParseStoredHash(const std::string& stored, int& iterations,
                                    std::vector<std::uint8_t>& salt, std::vector<std::uint8_t>& hash) {
    return haldPasswordHash::Parse(stored, iterations, salt, hash);
}

std::string ThaldAccounts::HashPassword(const std::string& password, int iterations) {
    return haldPasswordHash::Make(password, iterations);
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
    if (it == FHashes.end() || !haldPasswordHash::IsStoredForm(it->second)) {
        // Pay what a real account costs, so that timing does not tell which user names exist.
        haldPasswordHash::Spend(password, FMaxIterations);
        return false;
    }
    return haldPasswordHash::Verify(it->second, password) && !password.empty();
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
