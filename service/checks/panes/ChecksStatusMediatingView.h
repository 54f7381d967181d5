#pragma once
// Unit ChecksStatusMediatingView: keeps the checks page's Open and Force Open buttons current from the
// instrument status service's notifications (on the main loop, through the view's mediator).

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"

#include <memory>

namespace CheckPanes {

class TFraDiagnosticChecks;

class TChecksStatusOverviewMediatingView : public Rtl::TObject {
    TN_CLASS(TChecksStatusOverviewMediatingView, Rtl::TObject)
public:
    // Subscribes to the status service made by its class name (nothing without one) and updates the page.
    explicit TChecksStatusOverviewMediatingView(TFraDiagnosticChecks* frame);
    ~TChecksStatusOverviewMediatingView() override;
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value);
    bool HasService() const { return FInstrumentStatusBOService != nullptr; }

private:
    std::unique_ptr<MediatorKit::TModelGUIMediator> FMediator;
    MediatorKit::TObserverItem* FObserver = nullptr;
    std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> FInstrumentStatusBOService;
};

// The page the view serves (one page per program).
extern TFraDiagnosticChecks* ChecksStatusPage;

} // namespace CheckPanes
