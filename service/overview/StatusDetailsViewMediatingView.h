#pragma once
// Unit StatusDetailsViewMediatingView: fills the details page's fields from the instrument status service's
// notifications, which its mediator delivers on the main loop.

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"

#include <memory>
#include <string>

namespace DeviceOverview {

class TFraInstrumentDetailsView;

class TStatusDetailsViewMediatingView : public Rtl::TObject {
    TN_CLASS(TStatusDetailsViewMediatingView, Rtl::TObject)
public:
    explicit TStatusDetailsViewMediatingView(TFraInstrumentDetailsView* frame);
    ~TStatusDetailsViewMediatingView() override;
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value);
    bool HasService() const { return FInstrumentStatusBOService != nullptr; }

private:
    void ShowDetection(TFraInstrumentDetailsView& page);
    void ShowCounters(TFraInstrumentDetailsView& page);
    std::unique_ptr<MediatorKit::TModelGUIMediator> FMediator;
    MediatorKit::TObserverItem* FObserver = nullptr;
    std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> FInstrumentStatusBOService;
};

// The page the view serves (one details page per program).
extern TFraInstrumentDetailsView* InstrumentDetailsPage;

} // namespace DeviceOverview
