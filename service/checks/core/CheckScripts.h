#pragma once
// Unit CheckScripts: the script objects a check sends its instrument commands through, one per controller
// (ids 1 to 4) and one per module (100, 101, 104, 110, 102, 120, 201, 202), under the names the scripts know
// them by. A check owns its two trees; their objects live as long as the check.

#include "platform/rtl/Owned.h"
#include "service/workbench/commands/ControllerScripts.h"
#include "service/workbench/commands/ModuleScripts.h"

namespace CheckCore {

class TController {
public:
    TController();
    CommandWorkbench::TCtrlBlockThermoCycler& CtrlBlockThermoCycler() const { return *FBlockThermoCycler; }
    CommandWorkbench::TCtrlDcMotors& CtrlDcMotors() const { return *FDcMotors; }
    CommandWorkbench::TCtrlDetectionControl& CtrlDetectionControl() const { return *FDetectionControl; }
    CommandWorkbench::TCtrlRawdataReduction& CtrlRawdataReduction() const { return *FRawdataReduction; }

private:
    Rtl::TOwned<CommandWorkbench::TCtrlBlockThermoCycler> FBlockThermoCycler;
    Rtl::TOwned<CommandWorkbench::TCtrlDcMotors> FDcMotors;
    Rtl::TOwned<CommandWorkbench::TCtrlDetectionControl> FDetectionControl;
    Rtl::TOwned<CommandWorkbench::TCtrlRawdataReduction> FRawdataReduction;
};

class TModule {
public:
    TModule();
    CommandWorkbench::TModuleRunSequencer& RunSequencer() const { return *FRunSequencer; }
    CommandWorkbench::TModuleBlockThermoCycler& BlockThermoCycler() const { return *FBlockThermoCycler; }
    CommandWorkbench::TModuleLamp& Lamp() const { return *FLamp; }
    CommandWorkbench::TModuleLoading& Loading() const { return *FLoading; }
    CommandWorkbench::TModuleDetection& Detection() const { return *FDetection; }
    CommandWorkbench::TModuleScanner& Scanner() const { return *FScanner; }
    CommandWorkbench::TModuleDataServer& DataServer() const { return *FDataServer; }
    CommandWorkbench::TModuleResourceServer& ResourceServer() const { return *FResourceServer; }

private:
    Rtl::TOwned<CommandWorkbench::TModuleRunSequencer> FRunSequencer;
    Rtl::TOwned<CommandWorkbench::TModuleBlockThermoCycler> FBlockThermoCycler;
    Rtl::TOwned<CommandWorkbench::TModuleLamp> FLamp;
    Rtl::TOwned<CommandWorkbench::TModuleLoading> FLoading;
    Rtl::TOwned<CommandWorkbench::TModuleDetection> FDetection;
    Rtl::TOwned<CommandWorkbench::TModuleScanner> FScanner;
    Rtl::TOwned<CommandWorkbench::TModuleDataServer> FDataServer;
    Rtl::TOwned<CommandWorkbench::TModuleResourceServer> FResourceServer;
};

} // namespace CheckCore
