/*
 * Keeps the open buttons of the checks page in step with the instrument's state. An observer from
 * the view's own mediator is subscribed to the status service, and updates with one of three names
 * make the page held in ChecksStatusPage refresh its buttons.
 */
#include "service/checks/panes/ChecksStatusMediatingView.h"

#include "service/checks/panes/DiagnosticChecksFra.h"

namespace CheckPanes {

TFraDiagnosticChecks* ChecksStatusPage = nullptr;

TChecksStatusOverviewMediatingView::TChecksStatusOverviewMediatingView(TFraDiagnosticChecks* frame)
    : FMediator(std::make_unique<MediatorKit::TModelGUIMediator>()) {
    FObserver = FMediator->Observers()->Add();
    FObserver->OnBOValueUpdate =
        MediatorKit::TUpdateValueEvent::Bind<&TChecksStatusOverviewMediatingView::BODataChangedHandler>(this);
    try {
        std::unique_ptr<Rtl::TObject> made(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
        if (auto* service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(made.get())) {
            // Ownership moves only once the cast has succeeded; an object of another type stays
            // with made and is destroyed there.
            made.release();
            FInstrumentStatusBOService.reset(service);
        }
    } catch (const ServiceDefinitions::ENoInstanceFound&) {
        // Without the status service the buttons follow the connection events only.
    }
    if (FInstrumentStatusBOService) FInstrumentStatusBOService->SubscribeInstrumentStatusUpdates(FObserver);
    ChecksStatusPage = frame;
    // Updates that arrived before the page pointer was set were dropped by the handler, so the
    // buttons are brought up to date once here.
    if (frame) frame->doUpdateOpenButtons();
}

TChecksStatusOverviewMediatingView::~TChecksStatusOverviewMediatingView() {
    if (FInstrumentStatusBOService) {
        // The observer comes from FMediator, so it is unsubscribed while the mediator still
        // exists.
        FInstrumentStatusBOService->UnsubscribeInstrumentStatusUpdates(FObserver);
        FInstrumentStatusBOService.reset();
    }
    FMediator.reset();
    ChecksStatusPage = nullptr;
}

void TChecksStatusOverviewMediatingView::BODataChangedHandler(const std::string& name, Rtl::Variant&) {
    if (ChecksStatusPage &&
        (name == "InstrumentConnectionStatus" || name == "InstrumentStatus" || name == "StatusInstrumentStartup"))
        ChecksStatusPage->doUpdateOpenButtons();
}

} // namespace CheckPanes
