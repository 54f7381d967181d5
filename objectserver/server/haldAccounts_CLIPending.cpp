// Temporary stand-in for the login accounts, so that the command line links and can be tested on its own
// branch. It reads the same configuration and offers the same operations, but its password form is a plain
// salted digest, not the slow key derivation of the real accounts: it must never reach a release and goes when
// the accounts' own implementation is merged.

#include "objectserver/server/haldAccounts.h"

#include "foundation/util/errors/tcError.h"
#include "foundation/util/memory/tcMD5.h"
#include "foundation/util/xml/tcXML.h"

#include <random>

using namespace BaseRuntime;

namespace Vantor4 {

namespace {
std::string Digest(const std::string& salt, const std::string& password)
{
    return tcMD5::StringMD5Digest(salt + '\0' + password);
}

std::vector<std::string> SplitDollar(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '$') {
            parts.push_back(part);
            part.clear();
        } else
            part += c;
    }
    parts.push_back(part);
    return parts;
}
} // namespace

std::shared_ptr<ThaldAccounts> ThaldAccounts::FromConfiguration(const std::string& daemonXml)
{
    auto accounts = std::make_shared<ThaldAccounts>();
    Rtl::Intf<IxmlRoot> root = CoxmlRoot::CreateInstance(daemonXml, true);
    if (root->GetError()->GetSeverity() > esInformational)
        return accounts;
    Rtl::Intf<IxmlVecReader> lists = root->FindByTag("accounts");
    if (lists->GetSize() > 0) {
        Rtl::Intf<IxmlReader> list = lists->GetReaders(0);
        const std::string delay = list->GetAttributes()->GetValueDef("failureDelayMs", "");
        if (!delay.empty())
            accounts->FBaseDelay = std::chrono::milliseconds(std::stoll(delay));
    }
    Rtl::Intf<IxmlVecReader> found = root->FindByTag("account");
    for (std::int32_t i = 0; i < found->GetSize(); ++i) {
        Rtl::Intf<IxmlReader> account = found->GetReaders(i);
        const std::string user = account->FindUnique("user")->GetValue();
        if (!user.empty())
            accounts->FHashes[user] = account->FindUnique("password")->GetValue();
    }
    return accounts;
}

bool ThaldAccounts::Verify(const std::string& user, const std::string& password) const
{
    const auto found = FHashes.find(user);
    if (found == FHashes.end())
        return false;
    const std::vector<std::string> parts = SplitDollar(found->second);
    if (parts.size() != 4 || parts[0] != "standin")
        return false;
    const std::string expected = Digest(parts[2], password);
    unsigned char difference = expected.size() == parts[3].size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size() && i < parts[3].size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ parts[3][i]);
    return difference == 0;
}

std::string ThaldAccounts::HashPassword(const std::string& password, int iterations)
{
    std::random_device random;
    const std::string salt = std::to_string(random()) + std::to_string(random());
    return "standin$" + std::to_string(iterations) + "$" + salt + "$" + Digest(salt, password);
}

std::chrono::milliseconds ThaldAccounts::FailureDelay(const std::string& peer)
{
    std::lock_guard guard(FLock);
    const int failures = FFailures.count(peer) ? FFailures[peer] : 0;
    return FBaseDelay * (1 << std::min(failures, 5));
}

void ThaldAccounts::RecordFailure(const std::string& peer)
{
    std::lock_guard guard(FLock);
    ++FFailures[peer];
}

void ThaldAccounts::RecordSuccess(const std::string& peer)
{
    std::lock_guard guard(FLock);
    FFailures.erase(peer);
}

} // namespace Vantor4
