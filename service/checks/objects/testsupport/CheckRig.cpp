#include "service/checks/objects/testsupport/CheckRig.h"

#include "service/checks/core/CheckFiles.h"
#include "service/checks/core/DiagnosticJob.h"

#include "platform/rtl/Packages.h"
#include "service/access/factory/InstrAccessFactory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace CheckTestKit {

namespace {
Rtl::HMODULE gStatusPackage = nullptr;

// The status service's classes register only when its package is first loaded: once a suite unloaded it, a
// later suite of the same run loading it again would find no status service. So every executable that uses
// the rig holds one load of its own for the whole run, and the suites' loads and unloads only count.
class TStatusPackageForTheRun : public ::testing::Environment {
public:
    void SetUp() override { FPackage = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libDeviceOverview.so"); }
    void TearDown() override { Rtl::UnloadPackage(FPackage); }

private:
    Rtl::HMODULE FPackage = nullptr;
};
[[maybe_unused]] const ::testing::Environment* const gStatusPackageForTheRun =
    ::testing::AddGlobalTestEnvironment(new TStatusPackageForTheRun);
} // namespace

void TCheckRig::LoadStatusPackage() { gStatusPackage = Rtl::LoadPackage(Rtl::ProgramFolder() + "/libDeviceOverview.so"); }

void TCheckRig::UnloadStatusPackage() {
    Rtl::UnloadPackage(gStatusPackage);
    gStatusPackage = nullptr;
}

TCheckRig::TCheckRig(const char* instructions, TUntil until)
    : FUntil(std::move(until)), FIp(ControllerTestKit::LoopbackAddress()) {
    FAccess = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    std::ofstream(FDir.File("DiagnosticChecks.xml")) << instructions;
    CheckCore::SetCheckFilesFolder(FDir.Path().string());
    CheckCore::TCheckClock::Percent = 1;
    FMade.reset(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
    FService = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(FMade.get());
    if (FService) FService->StartUp();
}

TCheckRig::~TCheckRig() {
    FAccess->SetActive(false);
    FAccess = nullptr;
    if (FService) FService->ShutDown();
    FMade.reset();
    CheckCore::TCheckClock::Percent = 100;
    CheckCore::SetCheckFilesFolder("");
}

bool TCheckRig::Connect(std::vector<std::string> args) {
    if (!FService) return false;
    args.insert(args.begin(), "--components");
    FSim = std::make_unique<ControllerTestKit::ChannelSim>(FIp, FDir.File("spool"), args);
    FAccess->SetInstrIPAddress(FIp);
    FAccess->SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck::svcDisabled);
    FAccess->SetActive(true);
    return FUntil([&] { return FAccess->IsOnline(); }) &&
           FUntil([&] { return FService->GetInstumentConnectionState() == ServiceDefinitions::icsOnLine; });
}

std::vector<std::string> TCheckRig::Commands(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const std::string& l : FSim->JournalLines("CMD " + prefix)) r.push_back(l.substr(4));
    return r;
}

bool TCheckRig::Say(const std::string& setting) const {
    FSim->Say("COMPONENT " + setting);
    return FSim->WaitFor("COMPONENT " + setting);
}

} // namespace CheckTestKit
