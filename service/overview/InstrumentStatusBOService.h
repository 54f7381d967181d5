#pragma once
// The instrument status service, created by its class name "TInstrumentStatusBOService": every instance of the
// process shares one mapper, started by the first Startup and stopped by Shutdown.

#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <string>

namespace DeviceOverview {

class TInstrumentStatusInstrumentMapper;

class TInstrumentStatusBOService : public ServiceDefinitions::TInstrumentStatusBOServiceInterface {
    TN_CLASS(TInstrumentStatusBOService, ServiceDefinitions::TInstrumentStatusBOServiceInterface)
public:
    TInstrumentStatusBOService() = default;

    // Once per process: creates the shared mapper and starts it.
    void Startup();
    // When started: stops and frees the mapper.
    void Shutdown();
    void StartUp() override { Startup(); }
    void StartUp(Rtl::TStrings*) override { Startup(); }
    void ShutDown() override { Shutdown(); }

    std::string InstrumentStateToStr(ServiceDefinitions::TInstrumentState state) override;
    std::string InstrumentConnectionStateToStr(ServiceDefinitions::TInstrumentConnectionState state) override;
    ServiceDefinitions::TInstrumentState GetInstrumentState() override;
    ServiceDefinitions::TInstrumentConnectionState GetInstumentConnectionState() override;
    ServiceDefinitions::TDetection* GetInstrumentDetection() override;
    ServiceDefinitions::TCounters* GetInstrumentCounters() override;
    // The observer must be a TObserverItem; anything else, or no mapper, does nothing.
    void SubscribeInstrumentStatusUpdates(Rtl::TObject* observer) override;
    void UnsubscribeInstrumentStatusUpdates(Rtl::TObject* observer) override;
    void Pause() override;
    void Resume() override;

    // The process's mapper; null before Startup and after Shutdown.
    static TInstrumentStatusInstrumentMapper* Mapper();
};

} // namespace DeviceOverview
