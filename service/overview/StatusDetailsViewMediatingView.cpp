#include "service/overview/StatusDetailsViewMediatingView.h"

#include "service/overview/InstrumentDetailsViewFra.h"
#include "service/overview/StatusOverviewMediatingView.h"

#include "service/framework/definitions/InstrumentCountersBO.h"
#include "service/framework/definitions/InstrumentFiltersBO.h"

namespace DeviceOverview {

TFraInstrumentDetailsView* InstrumentDetailsPage = nullptr;

namespace {

void Number(CUIControls::TTntCUIEdit* edit, std::int32_t value) { edit->SetText(std::to_string(value)); }

} // namespace

TStatusDetailsViewMediatingView::TStatusDetailsViewMediatingView(TFraInstrumentDetailsView* frame)
    : FMediator(std::make_unique<MediatorKit::TModelGUIMediator>()), FInstrumentStatusBOService(MakeStatusService()) {
    FObserver = FMediator->Observers()->Add();
    FObserver->OnBOValueUpdate =
        MediatorKit::TUpdateValueEvent::Bind<&TStatusDetailsViewMediatingView::BODataChangedHandler>(this);
    if (FInstrumentStatusBOService) FInstrumentStatusBOService->SubscribeInstrumentStatusUpdates(FObserver);
    InstrumentDetailsPage = frame;
}

TStatusDetailsViewMediatingView::~TStatusDetailsViewMediatingView() {
    if (FInstrumentStatusBOService) {
        FInstrumentStatusBOService->UnsubscribeInstrumentStatusUpdates(FObserver);
        FInstrumentStatusBOService.reset();
    }
    FMediator.reset();
    InstrumentDetailsPage = nullptr;
}

void TStatusDetailsViewMediatingView::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    TFraInstrumentDetailsView* page = InstrumentDetailsPage;
    if (!page) return;
    if (name == "StatusInstrumentDetectionConfig") {
        ShowDetection(*page);
    } else if (name == "StatusInstrumentCounters") {
        ShowCounters(*page);
    } else if (name == "StatusInstrumentIPAddress") {
        if (!page->edtIpAddress) return;
        page->edtIpAddress->SetColor(kAddressOnlineColor);
        page->edtIpAddress->SetText(value.AsString());
    } else if (name == "StatusInstrumentSerialNumber") {
        page->edtInstrumentId->SetText(value.AsString());
    } else if (name == "StatusInstrumentAppVersion") {
        page->edtAppVersion->SetText(value.AsString());
    }
}

void TStatusDetailsViewMediatingView::ShowDetection(TFraInstrumentDetailsView& page) {
    // A failed filter request leaves no detection: the fields keep what they showed.
    const ServiceDefinitions::TDetection* detection =
        FInstrumentStatusBOService ? FInstrumentStatusBOService->GetInstrumentDetection() : nullptr;
    if (!detection) return;
    for (int p = 0; p < kFilterPositions; ++p) {
        // An empty wheel gives nothing: its fields show 0 and no flags.
        int position = 0, filterValue = 0;
        bool marker = false, lamp = false;
        detection->GetExitationFilter(p, position, filterValue, marker, lamp);
        Number(page.edtExcitationPos[std::size_t(p)], filterValue);
        page.cbxMarkerDetectionEx[std::size_t(p)]->SetChecked(marker);
        page.cbxLampIntensityFilter[std::size_t(p)]->SetChecked(lamp);
    }
    for (int p = 0; p < kFilterPositions; ++p) {
        int position = 0, filterValue = 0;
        bool marker = false;
        detection->GetEmissionFilter(p, position, filterValue, marker);
        Number(page.edtEmissionPos[std::size_t(p)], filterValue);
        page.cbxMarkerDetectionEm[std::size_t(p)]->SetChecked(marker);
    }
    Number(page.edtFluorScalingFactor, detection->FluorescenceScalingFactor);
}

void TStatusDetailsViewMediatingView::ShowCounters(TFraInstrumentDetailsView& page) {
    const ServiceDefinitions::TCounters* c =
        FInstrumentStatusBOService ? FInstrumentStatusBOService->GetInstrumentCounters() : nullptr;
    if (!c) return;
    Number(page.edtTotalRuntime, c->TotalRuntime);
    Number(page.edtTotalStandbyTime, c->TotalStandbyTime);
    Number(page.edtOperationTime, c->LampOperationTime);
    Number(page.edtInitsStarted, c->NumberOfInitsStarted);
    Number(page.edtInitsCompleted, c->NumberOfInitsCompleted);
    Number(page.edtRunsStarted, c->NumberOfRunsStarted);
    Number(page.edtRunsCompleted, c->NumberOfRunsCompleted);
    Number(page.edtRunsAborted, c->NumberOfRunsAborted);
    Number(page.edtHWErrors, c->NumberOfFatalHWErrors);
    Number(page.edtSWErrors, c->NumberOfFatalSWErrors);
    Number(page.edtPowerFails, c->NumberOfPowerFails);
    Number(page.edtLoadingMovements, c->NumberOfLoadingMovements);
    Number(page.edtCoverHeaterMovements, c->NumberOfCoverHeaterMovements);
    Number(page.edtSwitchings, c->NumberOfLampSwitchings);
    Number(page.edtCoverHeatings, c->NumberOfCoverHeatings);
    Number(page.edtPeltierCycles, c->NumberOfPeltierCycles);
    Number(page.edtMeltings, c->NumberOfMeltings);
    Number(page.edtOriginIntensity, c->LampOriginIntensity);
    Number(page.edtCurrentIntensity, c->LampCurrentIntensity);
    Number(page.edtMinimalIntensity, c->LampMinimalIntensity);
    Number(page.edtPowerBreaks, c->NumberOfPowerBreaks);
    page.edtCalibrationDate->SetText(c->BlockCalibrationDate);
    page.edtMxValue->SetText(FormatFixed(c->BlockMxValue, 3, 3));
    page.edtBValue->SetText(FormatFixed(c->BlockBValue, 6, 3));
}

} // namespace DeviceOverview
