#pragma once
// Cookies: a key and a value that the server keeps for a session.

#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdCookie {
    static Intf<IqdCookie> CreateInstance();
    static Intf<IqdCookie> CreateInstance(const std::string& sessionID, const std::string& key,
                                          const std::string& value);
};

} // namespace BaseStore
