#include "service/overview/StatusConfigurationMediatingView.h"

#include "service/overview/InstrumentConfigurationFra.h"
#include "service/overview/StatusOverviewMediatingView.h"

namespace DeviceOverview {

TStatusConfigurationMediatingView::TStatusConfigurationMediatingView(TFraInstrumentConfiguration* frame)
    : FFrame(frame), FMediator(std::make_unique<MediatorKit::TModelGUIMediator>()),
      FInstrumentStatusBOService(MakeStatusService()) {
    FObserver = FMediator->Observers()->Add();
    FObserver->OnBOValueUpdate =
        MediatorKit::TUpdateValueEvent::Bind<&TStatusConfigurationMediatingView::BODataChangedHandler>(this);
    if (FInstrumentStatusBOService) FInstrumentStatusBOService->SubscribeInstrumentStatusUpdates(FObserver);
}

TStatusConfigurationMediatingView::~TStatusConfigurationMediatingView() {
    if (FInstrumentStatusBOService) {
        FInstrumentStatusBOService->UnsubscribeInstrumentStatusUpdates(FObserver);
        FInstrumentStatusBOService.reset();
    }
    FMediator.reset();
}

void TStatusConfigurationMediatingView::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    if (name == "InstrumentConnectionStatus" || name == "StatusInstrumentIPAddress") {
        FFrame->UpdateIpAddress();
    } else if (name == "StatusInstrumentAppVersion") {
        FFrame->edtAppVersion->SetText(value.AsString());
    } else if (name == "StatusInstrumentCtrlVersion") {
        FFrame->SetInstrumentController(value.AsString());
    }
}

} // namespace DeviceOverview
