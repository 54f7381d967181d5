// The run-following fluorescence history and the fluorescence history's user property.

#include "ui/instrument/views/impRunCharts.h"

namespace DeviceViews {

using namespace BaseViews;

void TZDFluorHistDesigner::BeforeDestruction() {
    TFluorHistDesigner::BeforeDestruction();
    SetActive(false);
}

void TZDFluorHistDesigner::SetActive(bool value) {
    if (value == GetActive()) return;
    TFluorHistDesigner::SetActive(value);
    FollowRuns(GetActive(), BaseRuntime::TArticleHandler::Bind<&TZDFluorHistDesigner::ArticleHandler>(this));
}

void TChartFluorHxProperty::DoApplyDefaults(bool) { FXaxis = fhxTime; }

void TChartFluorHxProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    if (auto* src = dynamic_cast<TChartFluorHxProperty*>(source)) {
        FXaxis = src->FXaxis;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartFluorHxProperty::Equals(BaseRuntime::IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TChartFluorHxProperty*>(other->GetAsObject()) : nullptr;
    return !o || o->FXaxis == FXaxis;
}

void TChartFluorHxProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    writer->WriteEnum(Rtl::TypeInfo<TFluorHxAxis>(), FXaxis, "Xaxis");
}

void TChartFluorHxProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                           std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    const std::int32_t read = reader->ReadEnum(Rtl::TypeInfo<TFluorHxAxis>(), "Xaxis", FXaxis);
    // A value beyond the axes keeps the current one.
    if (read >= fhxCycles && read <= fhxTemperature) SetXaxis(static_cast<TFluorHxAxis>(read));
}

namespace {

struct TFluorHxRegistration {
    TFluorHxRegistration() {
        ChartRegistry()->RegisterChartProperty(FluorHxChartName, &TChartFluorHxProperty::StaticClass(),
                                               IChartFluorHxProperty::IID);
    }
    ~TFluorHxRegistration() { ChartRegistry()->UnregisterChartProperty(FluorHxChartName); }
};
const Rtl::TClassRegistrar FluorHxClassRegistration(TChartFluorHxProperty::StaticClass());
const TFluorHxRegistration FluorHxRegistration;

} // namespace

} // namespace DeviceViews
