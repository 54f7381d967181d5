/*
 * Checks logins against stored password hashes and slows down repeated failures. FromConfiguration
 * fills the account table through AddAccount; after that Attempt is the whole path of a login: it
 * waits for the address's turn, calls Verify without the lock, then records the result for the
 * address and the user name. Both failure tables are shared by all threads under FLock, while the
 * account table is read without it, so accounts must be in place before logins start. An address's
 * entry must stay in its table while an attempt waits on it or is being checked.
 */
#include "objectserver/server/haldAccounts.h"

#include "objectserver/shared/haldError.h"
#include "objectserver/shared/haldPasswordHash.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Exceptions.h"


#include <algorithm>
#include <array>
#include <thread>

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

// FMaxIterations only grows: after accounts of 200000 and 50000 iterations it stays 200000, even
// if the costlier one is replaced later.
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
    // A parse that throws and one that reports an error above informational end alike, in an empty
    // account set.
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
    // -1 stands for "not given", so a delay of 0 is a valid setting and turns the delay off.
    // Values above 60000 are cut to one minute.
    if (auto attributes = section->GetAttributes()) delay = attributes->GetAsInt64("failureDelayMs", -1);
    if (delay < 0) {
        const std::string delayPath[] = {"failureDelayMs"};
        delay = section->GetRipper()->RipAsInt64(delayPath, -1);
    }
    if (delay >= 0) accounts->FBaseDelay = std::chrono::milliseconds(std::min<std::int64_t>(delay, 60000));
    // The lock after a run of failures: attribute first, then element; values below 1 keep the defaults.
    auto setting = [&](const char* name) {
        // An attribute of 0 counts as given: the element is then not looked at, and the caller's
        // test for at least 1 keeps the default.
        std::int64_t value = -1;
        if (auto attributes = section->GetAttributes()) value = attributes->GetAsInt64(name, -1);
        if (value < 0) {
            const std::string settingPath[] = {name};
            value = section->GetRipper()->RipAsInt64(settingPath, -1);
        }
        return value;
    };
    if (const std::int64_t failures = setting("lockoutFailures"); failures >= 1)
        accounts->FLockoutFailures = static_cast<int>(std::min<std::int64_t>(failures, 1000000));
    if (const std::int64_t lockout = setting("lockoutMs"); lockout >= 1)
        accounts->FLockout = std::chrono::milliseconds(std::min<std::int64_t>(lockout, 7LL * 24 * 3600 * 1000));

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
        // Only accepted entries are in the table, so a name whose earlier entry was left out for
        // its stored form can still come in through a later one.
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
    // The hash check stands before the test for an empty password, so an empty one takes the same
    // path through the hash as a wrong one.
    return haldPasswordHash::Verify(it->second, password) && !password.empty();
}

void ThaldAccounts::Prune(std::chrono::steady_clock::time_point now) {
    // Entries that are busy or waited for stay however old they are, because Attempt keeps its
    // turn in them while it has released the lock.
    for (auto it = FFailures.begin(); it != FFailures.end();)
        it = now - it->second.Last > FailureMemory && !it->second.Busy && it->second.Waiting == 0 ? FFailures.erase(it)
                                                                                                 : std::next(it);
}

std::chrono::milliseconds ThaldAccounts::DelayFor(int failures) const {
    // With a base of 1000 ms, 0 to 3 earlier failures give 1000, 2000, 4000 and 5000 ms, the last
    // cut from 8000. A base of 8000 ms is its own cap and is not doubled. Stopping at the cap also
    // keeps the doubling from overflowing.
    const auto cap = std::max(FBaseDelay, std::chrono::milliseconds(MaxFailureDelay));
    auto delay = FBaseDelay;
    for (int i = 0; i < failures && delay < cap; ++i)
        delay *= 2;
    return std::min(delay, cap);
}

// Only reports the delay and neither waits nor changes the entry. An unknown address, or one quiet
// for more than 15 minutes, gets the base delay.
std::chrono::milliseconds ThaldAccounts::FailureDelay(const std::string& peer) {
    std::lock_guard lock(FLock);
    const auto now = FNow();
    int failures = 0;
    if (auto it = FFailures.find(peer); it != FFailures.end() && now - it->second.Last <= FailureMemory)
        failures = it->second.Count;
    return DelayFor(failures);
}

std::size_t ThaldAccounts::TrackedPeers() {
    std::lock_guard lock(FLock);
    return FFailures.size();
}

void ThaldAccounts::MakeRoomForPeer(const std::string& peer, std::chrono::steady_clock::time_point now) {
    // Many addresses must not make the table grow without end: old failures go first, then the quietest peer
    // that no attempt is using.
    if (FFailures.size() < MaxTrackedPeers || FFailures.count(peer)) return;
    Prune(now);
    while (FFailures.size() >= MaxTrackedPeers) {
        auto quietest = FFailures.end();
        for (auto it = FFailures.begin(); it != FFailures.end(); ++it)
            if (!it->second.Busy && it->second.Waiting == 0 &&
                (quietest == FFailures.end() || it->second.Last < quietest->second.Last))
                quietest = it;
        // When every entry is in use nothing can be dropped, and the table grows past its limit
        // for a while instead of taking an entry from a running attempt.
        if (quietest == FFailures.end()) break;
        FFailures.erase(quietest);
    }
}

// Raises the count that sets the length of later delays, but leaves Next alone, so it does not
// itself postpone an attempt.
void ThaldAccounts::RecordFailure(const std::string& peer) {
    std::lock_guard lock(FLock);
    const auto now = FNow();
    MakeRoomForPeer(peer, now);
    auto& entry = FFailures[peer];
    if (now - entry.Last > FailureMemory) entry.Count = 0;
    entry.Count = std::min(entry.Count + 1, 64);
    entry.Last = now;
}

void ThaldAccounts::RecordSuccess(const std::string& peer) {
    std::lock_guard lock(FLock);
    auto it = FFailures.find(peer);
    if (it == FFailures.end()) return;
    // An entry in use is reset instead of erased, since the attempts on it still have to count
    // Waiting down and clear Busy.
    if (it->second.Busy || it->second.Waiting > 0) {
        it->second.Count = 0;
        it->second.Next = FNow();
    } else {
        FFailures.erase(it);
    }
}

bool ThaldAccounts::IsLocked(const std::string& user) {
    std::lock_guard lock(FLock);
    const auto it = FUsers.find(user);
    return it != FUsers.end() && it->second.LockedUntil > FNow();
}

// The caller holds FLock. The scan for a victim runs only when the table is full and the name is
// new. A name without a lock that failed a minute ago goes before a locked one last tried ten
// minutes ago.
void ThaldAccounts::UserFailed(const std::string& user, const std::string& peer,
                               std::chrono::steady_clock::time_point now) {
    if (FUsers.size() >= MaxTrackedUsers && !FUsers.count(user)) {
        // Names not locked go first, the quietest of them; a flood of names must not lift a lock.
        auto victim = FUsers.end();
        for (auto it = FUsers.begin(); it != FUsers.end(); ++it) {
            const bool locked = it->second.LockedUntil > now;
            const bool victimLocked = victim != FUsers.end() && victim->second.LockedUntil > now;
            if (victim == FUsers.end() || (victimLocked && !locked) ||
                (victimLocked == locked && it->second.Last < victim->second.Last))
                victim = it;
        }
        if (victim != FUsers.end()) FUsers.erase(victim);
    }
    auto& entry = FUsers[user];
    entry.Last = now;
    if (entry.LockedUntil > now) return; // attempts while locked neither extend nor count
    // With the default of 10, the ninth failure returns here and the tenth sets the lock. The
    // count then starts again at 0, so another ten failures are needed after the lock ends. Age
    // does not clear this count, unlike the address's; a success does.
    if (++entry.Count < FLockoutFailures) return;
    entry.Count = 0;
    entry.LockedUntil = now + FLockout;
    haldError::LogError(E_HALD_NoConnection,
                        "The account \"" + user + "\" is locked for " + std::to_string(FLockout.count()) +
                            " ms after " + std::to_string(FLockoutFailures) + " failed logins in a row.",
                        peer);
}

ThaldAccounts::TOutcome ThaldAccounts::Attempt(const std::string& user, const std::string& password,
                                               const std::string& peer) {
    std::unique_lock lock(FLock);
    // The address's turn: every connection from it waits for the same one.
    const auto giveUp = FNow() + MaxTurnWait;
    MakeRoomForPeer(peer, FNow());
    // Counted before the first wait, because waiting releases the lock and the entry could
    // otherwise be pruned or evicted.
    FFailures[peer].Waiting++;
    for (;;) {
        auto& entry = FFailures[peer];
        const auto now = FNow();
        // The turn is tested before the deadline, so an attempt whose turn has come is still
        // checked even if its time has just run out.
        if (!entry.Busy && entry.Next <= now) break;
        // Giving up counts as a failure neither for the address nor for the user name, as no
        // password was checked.
        if (now >= giveUp) {
            entry.Waiting--;
            lock.unlock();
            haldError::LogError(E_HALD_NoConnection, std::string(RefusedText) + " Too many logins wait for the address.",
                                peer);
            return TOutcome::Refused;
        }
        // The end of a running check is not known, so only a notification or the deadline ends
        // that wait. Otherwise the next start is known: if it is 5 seconds away and the deadline
        // 2, the thread wakes after 2.
        if (entry.Busy)
            FTurn.wait_until(lock, giveUp);
        else
            FTurn.wait_until(lock, std::min(entry.Next, giveUp));
    }
    {
        auto& entry = FFailures[peer];
        entry.Waiting--;
        // Busy takes over from Waiting under the same hold of the lock, so the entry is protected
        // without a gap.
        entry.Busy = true;
    }
    bool locked = false;
    if (auto it = FUsers.find(user); it != FUsers.end() && it->second.LockedUntil > FNow()) locked = true;
    lock.unlock();

    // The check itself runs outside the lock: other addresses are not held up by it. A check that fails to run
    // refuses, and must not leave the address's turn taken.
    bool accepted = false;
    try {
        // The order matters: a locked name stops the chain before Verify, so no hash is computed
        // for it.
        accepted = !locked && !user.empty() && !password.empty() && Verify(user, password);
    } catch (...) {
        accepted = false;
    }

    lock.lock();
    const auto now = FNow();
    auto& entry = FFailures[peer];
    entry.Busy = false;
    if (accepted) {
        entry.Count = 0;
        entry.Next = now;
        // The entry goes only when nobody waits on it. The reference above is dead after this, so
        // nothing may use it further down.
        if (entry.Waiting == 0) FFailures.erase(peer);
        FUsers.erase(user);
        FTurn.notify_all();
        return TOutcome::Accepted;
    }
    if (now - entry.Last > FailureMemory) entry.Count = 0;
    // The delay is taken before this failure is counted: the first failure costs the base delay,
    // the second twice that.
    const auto delay = DelayFor(entry.Count);
    entry.Count = std::min(entry.Count + 1, 64);
    entry.Last = now;
    // Nothing more from this address is checked until this refusal's delay has passed.
    entry.Next = now + delay;
    UserFailed(user, peer, now);
    // Those who waited for Busy to clear must wake now to wait for Next instead; without this they
    // would sleep until their deadline.
    FTurn.notify_all();
    lock.unlock();
    // Sleeping after the unlock holds back only this caller, while logins from other addresses go
    // on.
    std::this_thread::sleep_for(delay);
    // Locked is returned only if the name was locked before the check. The failure that sets the
    // lock still returns Refused.
    return locked ? TOutcome::Locked : TOutcome::Refused;
}

} // namespace Vantor4
