#include "service/overview/StatusOverviewMediatingView.h"

#include "service/overview/DeviceOverview2DFra.h"

#include <map>

namespace DeviceOverview {

using namespace CUIControls;

TFraDeviceOverview2D* DeviceOverviewPage = nullptr;

namespace {

// A value's scheme and caption; a null caption keeps the button's.
struct TLook {
    TColorScheme Scheme;
    const char* Caption = nullptr;
};

// Applies the look of the value when the table has one; values it lacks leave the button as it was.
void Apply(TTntCUIButton* button, const std::map<int, TLook>& looks, int value) {
    const auto it = looks.find(value);
    if (it == looks.end()) return;
    button->GetCUI()->SetColorScheme(it->second.Scheme);
    if (it->second.Caption) button->SetCaption(it->second.Caption);
}

void Caption(TTntCUIButton* button, const std::map<int, const char*>& captions, int value) {
    const auto it = captions.find(value);
    if (it != captions.end()) button->SetCaption(it->second);
}

const std::map<int, TLook> kStateLooks = {
    {0, {csCondInactiv}}, {1, {csCondWarn}},   {2, {csCondAlarm}},  {3, {csCondWarn}},
    {4, {csCondAlarm}},   {5, {csCondAlarm}},  {6, {csCondNormal}}, {7, {csCondNormal}},
    {8, {csCondAlarm}},   {9, {csCondWarn}},   {10, {csCondNormal}}};
const std::map<int, TLook> kLoadingLooks = {
    {1, {csCondInactiv, "Drawer undefined"}}, {2, {csCondAlarm, "Drawer failure"}},
    {3, {csCondNormal, "Drawer closed"}},     {4, {csCondNormal, "Drawer loaded"}},
    {5, {csCondWarn, "Drawer loading"}},      {6, {csCondWarn, "Drawer pressed"}}};
const std::map<int, TLook> kLampLooks = {
    {1, {csCondInactiv}}, {2, {csCondAlarm}}, {3, {csCondNormal}}, {4, {csCondWarn}}, {5, {csCondWarn}}};
const std::map<int, TLook> kBlockLooks = {{0, {csCondEmpty}}, {1, {csCondInactiv}}, {2, {csCondAlarm}},
                                          {3, {csCondNormal}}, {4, {csCondWarn}},   {5, {csCondWarn}},
                                          {6, {csCondWarn}}};
const std::map<int, const char*> kBlockTypeCaptions = {
    {-1, "Thermo Block Undefined"},    {0, "Thermo Block Undefined"},    {1, "Thermo Block 384 Aluminium"},
    {2, "Thermo Block 384 Aluminium"}, {3, "Thermo Block 96 Aluminium"}, {4, "Thermo Block 384 Silver"},
    {5, "Thermo Block 96 Silver"}};
const std::map<int, TLook> kCoverLooks = {{0, {csCondEmpty}}, {1, {csCondInactiv}}, {2, {csCondAlarm}},
                                          {3, {csCondWarn}},  {4, {csCondWarn}},    {5, {csCondWarn}},
                                          {6, {csCondWarn}}};
const std::map<int, const char*> kCoverTypeCaptions = {
    {0, "Cover Heater Undefined"}, {1, "Cover Heater 384"}, {2, "Cover Heater 96"}};
const std::map<int, TLook> kScannerLooks = {
    {1, {csCondInactiv}}, {3, {csCondNormal}}, {4, {csCondWarn}}, {99, {csCondWarn}}};
const std::map<int, TLook> kDetectionLooks = {{1, {csCondInactiv}}, {2, {csCondAlarm}}, {3, {csCondNormal}},
                                              {4, {csCondWarn}},    {5, {csCondWarn}},  {6, {csCondWarn}},
                                              {7, {csCondWarn}},    {8, {csCondWarn}}};

} // namespace

std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface> MakeStatusService() {
    try {
        std::unique_ptr<Rtl::TObject> made(ServiceDefinitions::TFactory::CreateInstance("TInstrumentStatusBOService"));
        if (auto* service = dynamic_cast<ServiceDefinitions::TInstrumentStatusBOServiceInterface*>(made.get())) {
            made.release();
            return std::unique_ptr<ServiceDefinitions::TInstrumentStatusBOServiceInterface>(service);
        }
    } catch (const ServiceDefinitions::ENoInstanceFound&) {
        // Without the status service the views stay as they were made.
    }
    return nullptr;
}

TColorScheme InstrumentConnStateToColor(ServiceDefinitions::TInstrumentConnectionState state) {
    switch (state) {
    case ServiceDefinitions::icsOffLine: return csCondInactiv;
    case ServiceDefinitions::icsOnLine: return csCondWarn;
    default: return csCondInactiv;
    }
}

TStatusOverviewMediatingView::TStatusOverviewMediatingView(TFraDeviceOverview2D* frame)
    : FMediator(std::make_unique<MediatorKit::TModelGUIMediator>()), FInstrumentStatusBOService(MakeStatusService()) {
    FObserver = FMediator->Observers()->Add();
    FObserver->OnBOValueUpdate =
        MediatorKit::TUpdateValueEvent::Bind<&TStatusOverviewMediatingView::BODataChangedHandler>(this);
    if (FInstrumentStatusBOService) FInstrumentStatusBOService->SubscribeInstrumentStatusUpdates(FObserver);
    DeviceOverviewPage = frame;
    if (frame) {
        frame->cbtnConnection->GetCUI()->SetColorScheme(InstrumentConnStateToColor(
            FInstrumentStatusBOService ? FInstrumentStatusBOService->GetInstumentConnectionState()
                                       : ServiceDefinitions::icsOffLine));
        frame->cbtnConnection->Repaint();
    }
}

TStatusOverviewMediatingView::~TStatusOverviewMediatingView() {
    if (FInstrumentStatusBOService) {
        FInstrumentStatusBOService->UnsubscribeInstrumentStatusUpdates(FObserver);
        FInstrumentStatusBOService.reset();
    }
    FMediator.reset();
    DeviceOverviewPage = nullptr;
}

void TStatusOverviewMediatingView::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    TFraDeviceOverview2D* page = DeviceOverviewPage;
    if (!page) return;
    auto* service = FInstrumentStatusBOService.get();
    TTntCUIButton* changed = nullptr;
    if (name == "InstrumentConnectionStatus") {
        changed = page->cbtnConnection;
        changed->GetCUI()->SetColorScheme(InstrumentConnStateToColor(
            static_cast<ServiceDefinitions::TInstrumentConnectionState>(value.AsInteger())));
        if (service)
            changed->SetCaption(service->InstrumentConnectionStateToStr(service->GetInstumentConnectionState()));
    } else if (name == "InstrumentStatus") {
        changed = page->btnStatus;
        if (service)
            changed->SetCaption(
                service->InstrumentStateToStr(static_cast<ServiceDefinitions::TInstrumentState>(value.AsInteger())));
        Apply(changed, kStateLooks, value.AsInteger());
    } else if (name == "InstrumentLoadingStatus") {
        changed = page->btnLoading;
        Apply(changed, kLoadingLooks, value.AsInteger());
    } else if (name == "InstrumentLampStatus") {
        changed = page->btnLamp;
        Apply(changed, kLampLooks, value.AsInteger());
    } else if (name == "InstrumentBlockStatus") {
        changed = page->btnThermoBlock;
        Apply(changed, kBlockLooks, value.AsInteger());
        page->btnBlockSerialNumber->GetCUI()->SetColorScheme(changed->GetCUI()->ColorScheme());
        page->btnBlockSerialNumber->Repaint();
    } else if (name == "StatusInstrumentBlockType") {
        changed = page->btnThermoBlock;
        Caption(changed, kBlockTypeCaptions, value.AsInteger());
    } else if (name == "InstrumentCoverStatus") {
        changed = page->btnCoverHeater;
        Apply(changed, kCoverLooks, value.AsInteger());
    } else if (name == "StatusInstrumentCoverType") {
        changed = page->btnCoverHeater;
        Caption(changed, kCoverTypeCaptions, value.AsInteger());
    } else if (name == "InstrumentScannerStatus") {
        changed = page->btnBarcodeScanner;
        Apply(changed, kScannerLooks, value.AsInteger());
    } else if (name == "InstrumentDetectionStatus") {
        changed = page->btnDetection;
        Apply(changed, kDetectionLooks, value.AsInteger());
    } else if (name == "StatusInstrumentStartup") {
        page->pnlStartupProgress->SetCaption(" " + value.AsString());
        page->pnlStartupProgress->Repaint();
    } else if (name == "StatusBlockSerialNumber") {
        changed = page->btnBlockSerialNumber;
        changed->SetCaption("SerialNo: " + std::to_string(value.AsInteger()));
        changed->GetCUI()->SetColorScheme(page->btnThermoBlock->GetCUI()->ColorScheme());
    } else if (name == "StatusInstrumentVKTType") {
        changed = page->btnDetection;
        changed->SetCaption("Detection " + value.AsString());
    }
    if (changed) changed->Repaint();
}

} // namespace DeviceOverview
