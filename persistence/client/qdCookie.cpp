/*
 * Provides an immutable cookie, a key and value tied to a session id, handed out through a
 * reference-counted interface. The factories at the end build it empty or filled.
 */
#include "persistence/client/qdCookie.h"
#include "platform/rtl/SysUtils.h"

using namespace BaseRuntime;

namespace BaseStore {
namespace {

template <class I, class T, class... A>
Intf<I> MakeCookie(A&&... args)
{
    return Intf<I>(static_cast<I*>(Rtl::New<T>(std::forward<A>(args)...)));
}

class TqdCookie : public Rtl::TInterfacedObject, public IqdCookie {
    TN_CLASS(TqdCookie, Rtl::TInterfacedObject, IqdCookie)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TqdCookie() = default;
    // The parameters start with the session id, the members with the key. All three are strings,
    // so swapped arguments would still compile.
    TqdCookie(std::string sessionID, std::string key, std::string value)
        : FKey(std::move(key)), FSessionID(std::move(sessionID)), FValue(std::move(value))
    {
    }
    std::string GetKey() override { return FKey; }
    // A key of blanks alone is invalid, and so is a default-constructed cookie, whose key is
    // empty.
    bool GetIsValid() override { return !Rtl::Trim(FKey).empty(); }
    std::string GetSessionID() override { return FSessionID; }
    std::string GetValue() override { return FValue; }

private:
    std::string FKey, FSessionID, FValue;
};

} // namespace

Intf<IqdCookie> CoqdCookie::CreateInstance() { return MakeCookie<IqdCookie, TqdCookie>(); }

Intf<IqdCookie> CoqdCookie::CreateInstance(const std::string& sessionID, const std::string& key,
                                           const std::string& value)
{
    return MakeCookie<IqdCookie, TqdCookie>(sessionID, key, value);
}

} // namespace BaseStore
