/*
 * Gives the rest of the program access to the one instrument status mapper of the process. Startup
 * creates the mapper, which feeds its status object from instrument events; the getters read that
 * status, and observers are attached to the global status subject rather than to the mapper.
 * Without a mapper the getters answer with fixed defaults.
 */
#include "service/overview/InstrumentStatusBOService.h"

#include "service/framework/mediators/Subject.h"
#include "service/overview/InstrumentStatusMapper.h"

#include <memory>
#include <mutex>

namespace DeviceOverview {

using namespace ServiceDefinitions;

namespace {

// Recursive, so that code called on the same thread while Startup, Pause or Resume holds it can
// still use Mapper().
std::recursive_mutex gLock;
std::unique_ptr<TInstrumentStatusInstrumentMapper> gMapper;

// Registers the class during static initialization, so that it can be created by its name.
const Rtl::TClassRegistrar ServiceClass(TInstrumentStatusBOService::StaticClass());

} // namespace

// The lock covers only the read of the pointer. The mapper stays owned by gMapper, so callers
// fetch it for each use and do not keep it past Shutdown.
TInstrumentStatusInstrumentMapper* TInstrumentStatusBOService::Mapper() {
    std::lock_guard<std::recursive_mutex> g(gLock);
    return gMapper.get();
}

void TInstrumentStatusBOService::Startup() {
    std::lock_guard<std::recursive_mutex> g(gLock);
    if (gMapper) return;
    // Stored before it is started, so a Mapper() call made on this thread during StartUp already
    // finds it.
    gMapper = std::make_unique<TInstrumentStatusInstrumentMapper>();
    gMapper->StartUp();
}

// Takes the mapper out under the lock but stops it outside: stopping waits for a running event
// handler, and an observer called from that handler may need gLock through Mapper(). From the move
// on, Mapper() returns null and a second Shutdown finds nothing to stop.
void TInstrumentStatusBOService::Shutdown() {
    std::unique_ptr<TInstrumentStatusInstrumentMapper> mapper;
    {
        std::lock_guard<std::recursive_mutex> g(gLock);
        mapper = std::move(gMapper);
    }
    if (mapper) mapper->ShutDown();
}

// The connection outranks the state passed in: istRunning gives "running" while online but
// "offline" once the connection is lost.
std::string TInstrumentStatusBOService::InstrumentStateToStr(TInstrumentState state) {
    TInstrumentStatusInstrumentMapper* mapper = Mapper();
    if (!mapper) return "not defined";
    if (mapper->Status().ConnectionState() == icsOffLine) return "offline";
    switch (state) {
    case istRnD: return "diagnostic";
    case istFailure: return "system halted";
    case istInitialize: return "initialize";
    case istCleanUp: return "clean up";
    case istWaitForMaintenance: return "error";
    case istStandby: return "standby (no MWP)";
    case istRunning: return "running";
    case istStopped: return "stopped";
    case istService: return "service";
    case istPrepareForRun: return "standby (MWP loaded)";
    default: return "not defined";
    }
}

std::string TInstrumentStatusBOService::InstrumentConnectionStateToStr(TInstrumentConnectionState state) {
    switch (state) {
    case icsOffLine: return "offline";
    case icsOnLine: return "online";
    default: return "not defined";
    }
}

TInstrumentState TInstrumentStatusBOService::GetInstrumentState() {
    TInstrumentStatusInstrumentMapper* mapper = Mapper();
    return mapper ? mapper->Status().InstrumentState() : istNotDef;
}

TInstrumentConnectionState TInstrumentStatusBOService::GetInstumentConnectionState() {
    TInstrumentStatusInstrumentMapper* mapper = Mapper();
    return mapper ? mapper->Status().ConnectionState() : icsOffLine;
}

// Null without a mapper, and also after a failed filter read, because the mapper then stores null.
TDetection* TInstrumentStatusBOService::GetInstrumentDetection() {
    TInstrumentStatusInstrumentMapper* mapper = Mapper();
    return mapper ? mapper->Status().Detection() : nullptr;
}

TCounters* TInstrumentStatusBOService::GetInstrumentCounters() {
    TInstrumentStatusInstrumentMapper* mapper = Mapper();
    return mapper ? mapper->Status().Counters() : nullptr;
}

void TInstrumentStatusBOService::SubscribeInstrumentStatusUpdates(Rtl::TObject* observer) {
    auto* item = dynamic_cast<MediatorKit::TObserverItem*>(observer);
    if (item && Mapper()) InstrumentStatusSubject().Attach(item);
}

void TInstrumentStatusBOService::UnsubscribeInstrumentStatusUpdates(Rtl::TObject* observer) {
    auto* item = dynamic_cast<MediatorKit::TObserverItem*>(observer);
    if (item && Mapper()) InstrumentStatusSubject().Detach(item);
}

void TInstrumentStatusBOService::Pause() {
    std::lock_guard<std::recursive_mutex> g(gLock);
    if (gMapper) gMapper->Pause();
}

void TInstrumentStatusBOService::Resume() {
    std::lock_guard<std::recursive_mutex> g(gLock);
    if (gMapper) gMapper->Resume();
}

} // namespace DeviceOverview
