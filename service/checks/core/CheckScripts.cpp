/*
 * Creates the command objects of the controllers and modules together, when a TController or
 * TModule is constructed. The accessors create nothing later, and the references they return are
 * valid only as long as the tree that owns the objects.
 */
#include "service/checks/core/CheckScripts.h"

namespace CheckCore {

namespace CW = CommandWorkbench;

TController::TController()
    : FBlockThermoCycler(Rtl::New<CW::TCtrlBlockThermoCycler>()), FDcMotors(Rtl::New<CW::TCtrlDcMotors>()),
      FDetectionControl(Rtl::New<CW::TCtrlDetectionControl>()),
      FRawdataReduction(Rtl::New<CW::TCtrlRawdataReduction>()) {}

TModule::TModule()
    : FRunSequencer(Rtl::New<CW::TModuleRunSequencer>()),
      FBlockThermoCycler(Rtl::New<CW::TModuleBlockThermoCycler>()), FLamp(Rtl::New<CW::TModuleLamp>()),
      FLoading(Rtl::New<CW::TModuleLoading>()), FDetection(Rtl::New<CW::TModuleDetection>()),
      FScanner(Rtl::New<CW::TModuleScanner>()), FDataServer(Rtl::New<CW::TModuleDataServer>()),
      FResourceServer(Rtl::New<CW::TModuleResourceServer>()) {}

} // namespace CheckCore
