#pragma once
// The service software's shared access object online on the plate simulator (started with the given switches),
// for the benchmarks of the command workbench.

#include "PlateSimulator.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace PlateSimulator {

class ServiceInstrument : public Simulator {
public:
    explicit ServiceInstrument(const std::vector<std::string>& switches) : Simulator(switches) {
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Basic = dynamic_cast<BasicDeviceAccess::TBasicIA*>(Access.get());
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        for (int i = 0; i < 2000 && !Access->IsOnline(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Access->IsOnline()) throw std::runtime_error("the instrument did not come online");
    }
    ~ServiceInstrument() { Access->SetActive(false); }
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    BasicDeviceAccess::TBasicIA* Basic = nullptr;
};

} // namespace PlateSimulator
