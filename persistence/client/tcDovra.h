#pragma once
// The client facade: the one object through which the rest of the system talks to the object server. It owns
// the transport, the command codec and the notification machinery, and adds the configuration, the connection
// state, single-object forms of the list operations, lock look-ups, the change-note check of archive
// operations and the routing of notification errors.

#include "persistence/client/qdTag.h"
#include "persistence/client/qdTagOld.h"
#include "persistence/client/qdUtil.h"

namespace BaseStore {

struct CoqdClient {
    static Intf<IqdClient> CreateInstance();
};

namespace tcDovra {
// A "dovra" element: hostname, command, protocol "iff".
std::string CreateConfigurationString(const std::string& host, const std::string& command);
} // namespace tcDovra

// What tests and the benchmark may look at beside the interfaces.
struct IqdClientDiagnostics : Rtl::IInterface {
    TN_INTERFACE(IqdClientDiagnostics, "{6C1E2B7A-3D41-4F0E-9B52-0A7E1C3D5F40}");
    // Requests that went through a shared-memory region.
    virtual std::int64_t SharedMemoryRequests() = 0;
    virtual bool SharedMemoryEnabled() = 0;
    // Exceptions of the background threads not yet raised on the main thread.
    virtual std::size_t PendingExceptions() = 0;
};

} // namespace BaseStore
