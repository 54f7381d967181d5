#pragma once
// A stand-in for the object server's TCP daemon while that daemon is not part of the build: it is configured from
// the daemon's configuration text like the real one (command port, store facade from "xdmInit", session manager
// over the store), counts sessions that carry a peer address as users and hands out its session manager, but it
// listens on no port. DaemonFactory.cpp is the one place that chooses it.

#include "objectserver/shared/haldUtil.h"

namespace Vantor4 {

struct CoHalvernDaemonPending {
    static Rtl::Intf<ItcHalvernDaemon> CreateInstance();
};

} // namespace Vantor4
