#pragma once
// Unit StatusOverviewMediatingView: colours and captions of the overview page's module buttons from the
// instrument status service's notifications, which its mediator delivers on the main loop.

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/packs/cuicontrols/CUIGlobalConstants.h"

#include <memory>
#include <string>

namespace DeviceOverview {

class TFraDeviceOverview2D;

// The status service made by its class name, or null when no package registered it.
std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> MakeStatusService();

CUIControls::TColorScheme InstrumentConnStateToColor(ServiceDefinitions::TInstrumentConnectionState state);

class TStatusOverviewMediatingView : public Rtl::TObject {
    TN_CLASS(TStatusOverviewMediatingView, Rtl::TObject)
public:
    // Subscribes to the status service made by its class name and colours the connection button.
    explicit TStatusOverviewMediatingView(TFraDeviceOverview2D* frame);
    ~TStatusOverviewMediatingView() override;
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value);
    bool HasService() const { return FInstrumentStatusBOService != nullptr; }

private:
    std::unique_ptr<MediatorKit::TModelGUIMediator> FMediator;
    MediatorKit::TObserverItem* FObserver = nullptr;
    std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> FInstrumentStatusBOService;
};

// The page the view serves (one overview page per program).
extern TFraDeviceOverview2D* DeviceOverviewPage;

} // namespace DeviceOverview
