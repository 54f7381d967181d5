#pragma once
// The service software's shared access object online on the plate simulator (started with the given switches),
// for the benchmarks of the command workbench. The access traces every message through the framework's
// instrument tracer, as in the service program; the tracers write into a temporary folder removed at the end.

#include "PlateSimulator.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/base/BaseTracer.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace PlateSimulator {

class ServiceInstrument : public Simulator {
public:
    explicit ServiceInstrument(const std::vector<std::string>& switches) : Simulator(switches) {
        std::string folder = (std::filesystem::temp_directory_path() / "servicebench-XXXXXX").string();
        if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot create a temporary folder");
        TraceFolder = folder;
        AppFrameBase::TTracer* instrument = AppFrameBase::TTracer::GetInstrumentInstance();
        AppFrameBase::TTracer* application = AppFrameBase::TTracer::GetApplicationInstance();
        if (!instrument || !application) throw std::runtime_error("the trace back end is not loaded");
        instrument->SetTraceFileLocation((TraceFolder / "InstrumentTrace.log").string());
        application->SetTraceFileLocation((TraceFolder / "ApplicationTrace.log").string());
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Basic = dynamic_cast<BasicDeviceAccess::TBasicIA*>(Access.get());
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        for (int i = 0; i < 2000 && !Access->IsOnline(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Access->IsOnline()) throw std::runtime_error("the instrument did not come online");
    }
    ~ServiceInstrument() {
        Access->SetActive(false);
        std::error_code ignored;
        std::filesystem::remove_all(TraceFolder, ignored);
    }
    std::filesystem::path TraceFolder;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    BasicDeviceAccess::TBasicIA* Basic = nullptr;
};

} // namespace PlateSimulator
