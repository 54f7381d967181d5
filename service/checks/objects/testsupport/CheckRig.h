#pragma once
// What the suites of the instrument checks and their forms share: the plate simulator with its components on a
// loopback address of its own, the shared access object online, the real instrument status service (its package
// loaded by the suite) following the same instrument, the check files in a folder of the test's own and the
// check clock a hundred times faster.

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/testsupport/TempFolder.h"
#include "service/access/basic/BasicIAIntf.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CheckTestKit {

// Waits until the condition holds (running the main loop's work meanwhile); whether it did.
using TUntil = std::function<bool(const std::function<bool()>&)>;

class TCheckRig {
public:
    // The instructions become the folder's DiagnosticChecks.xml; the status service starts.
    TCheckRig(const char* instructions, TUntil until);
    ~TCheckRig();
    TCheckRig(const TCheckRig&) = delete;
    TCheckRig& operator=(const TCheckRig&) = delete;

    // The simulator started with --components and the arguments; whether the access object and the status
    // service saw it online.
    bool Connect(std::vector<std::string> args = {});
    // The components' commands the simulator answered, "COMP NR ARGS", those beginning with prefix.
    std::vector<std::string> Commands(const std::string& prefix = "") const;
    // A component's setting through the spool; whether the simulator took it.
    bool Say(const std::string& setting) const;
    ControllerTestKit::ChannelSim& Sim() const { return *FSim; }

    // The status service's package, loaded by each suite once (the rig also holds it for the whole run).
    static void LoadStatusPackage();
    static void UnloadStatusPackage();

private:
    TnTest::TempFolder FDir;
    TUntil FUntil;
    const std::string FIp;
    std::unique_ptr<ControllerTestKit::ChannelSim> FSim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FAccess;
    std::unique_ptr<Rtl::TObject> FMade;
    ServiceDefinitions::TInstrumentStatusBOServiceInterface* FService = nullptr;
};

} // namespace CheckTestKit
