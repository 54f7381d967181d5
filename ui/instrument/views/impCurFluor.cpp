// The current-fluorescence settings and the user's default channels.

#include "ui/instrument/views/impCurFluor.h"

#include "ui/charts/uZDChartDesigners.h"

#include <cstdlib>
#include <strings.h>

namespace DeviceViews {

using namespace BaseModel;
using namespace BaseViews;
using Rtl::Intf;

// ---- Settings

void TChartCurFluorSettings::Assign(Rtl::TPersistent* source) {
    TChartSettings::Assign(source);
    if (auto* src = dynamic_cast<TChartCurFluorSettings*>(source)) {
        FAcqNumber = src->FAcqNumber;
        FDefaultSelectedChannels = src->FDefaultSelectedChannels;
        FSelectedChannels = src->FSelectedChannels;
    }
}

void TChartCurFluorSettings::ApplyDefaults(IAppProperty* appProperty) {
    TChartSettings::ApplyDefaults(appProperty);
    if (!appProperty) return;
    Intf<IChartCurFluorProperty> property =
        Rtl::Supports<IChartCurFluorProperty>(FindChartProperty(appProperty, IChartCurFluorProperty::IID));
    if (!property) return;
    SetDefaultSelectedChannels(property->GetChannels());
    SetSelectedChannels(property->GetChannels());
}

void TChartCurFluorSettings::SetAcqNumber(std::int32_t value) {
    if (value == FAcqNumber) return;
    const std::int32_t old = FAcqNumber;
    FAcqNumber = value;
    Intf<IDesignerLink> link = GetDesignerLink();
    Intf<IZDDesignedChart> chart = link ? link->GetChart() : nullptr;
    if (!chart || chart->GetLinkIndex() != link->GetIndex()) return;
    if (Intf<IChartDesigner> designer = link->GetDesigner()) {
        Rtl::TClass cls = designer->GetChartSettingsClass();
        if (cls && cls->InheritsFrom(TChartCurFluorSettings::StaticClass())) designer->DisplayDesign(link.get(), true);
    }
    if (Intf<IZDChartBar> bar = chart->GetActiveChartBar())
        if (Intf<ICurFluorChartBar> curBar = Rtl::Supports<ICurFluorChartBar>(bar)) curBar->AcqNumberChanged(old, value);
}

void TChartCurFluorSettings::SetSelectedChannels(const TChannelSet& value) {
    if (value == FSelectedChannels) return;
    FSelectedChannels = value;
    Modified(AsEMRoot(), "", mtUpdate);
}

void TChartCurFluorSettings::SetDefaultSelectedChannels(const TChannelSet& value) {
    if (value == FDefaultSelectedChannels) return;
    if (FSelectedChannels == FDefaultSelectedChannels) SetSelectedChannels(value);
    FDefaultSelectedChannels = value;
    Modified(AsEMRoot(), "", mtUpdate);
}

void SetAcquisitionCount(IChartSettings* settings, std::int32_t count) {
    if (Intf<IChartCurFluorSettings> cur = settings ? Rtl::Supports<IChartCurFluorSettings>(Intf<Rtl::IInterface>(settings)) : nullptr)
        cur->SetAcquisitionCount(count);
}

// ---- Property

namespace {

// The names of the older channel elements, in the order of their numbers.
constexpr const char* LegacyChannelNames[] = {"creOne", "creF1",  "creF2",  "creF3",  "creF4",
                                              "creF5",  "creF6",  "creF7",  "creF8",  "creF9",
                                              "creF10", "creF11", "creF12", "creBackF1"};

// The number a stored item names: a decimal number, or an older element by its name; -1 for neither.
int StoredChannelNumber(const std::string& text) {
    if (text.compare(0, 3, "cre") != 0) {
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        const long value = end && *end == '\0' && !text.empty() ? n : 0;
        return value >= 0 && value <= 255 ? static_cast<int>(value) : -1;
    }
    for (std::size_t i = 0; i < std::size(LegacyChannelNames); ++i)
        if (strcasecmp(text.c_str(), LegacyChannelNames[i]) == 0) return static_cast<int>(i);
    return -1;
}

} // namespace

void TChartCurFluorProperty::DoApplyDefaults(bool) {
    FChannels.reset();
    for (std::size_t n = 1; n <= 13; ++n) FChannels.set(n);
}

void TChartCurFluorProperty::SetChannels(const TChannelSet& value) {
    if (value == FChannels) return;
    FChannels = value;
    Modified(AsEMRoot(), "Channel", mtUpdate);
}

void TChartCurFluorProperty::Assign(Rtl::TPersistent* source) {
    TChartBaseProperty::Assign(source);
    if (auto* src = dynamic_cast<TChartCurFluorProperty*>(source)) {
        FChannels = src->FChannels;
        Modified(AsEMRoot(), "", mtUpdate);
    }
}

bool TChartCurFluorProperty::Equals(BaseRuntime::IIntfPersistent* other) {
    if (!TChartBaseProperty::Equals(other)) return false;
    auto* o = other ? dynamic_cast<TChartCurFluorProperty*>(other->GetAsObject()) : nullptr;
    return !o || o->FChannels == FChannels;
}

void TChartCurFluorProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChartBaseProperty::SaveToStream(writer, owner);
    std::int32_t count = 0;
    for (std::size_t n = 0; n < StoredChannels; ++n)
        if (FChannels.test(n)) ++count;
    writer->WriteStartList(count, "Channel");
    for (std::size_t n = 0; n < StoredChannels; ++n)
        if (FChannels.test(n)) writer->WriteListItem(std::to_string(n), "");
    writer->WriteEndList();
}

void TChartCurFluorProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                            std::uint16_t version) {
    TChartBaseProperty::LoadFromStream(reader, owner, version);
    FChannels.reset();
    const std::int32_t count = reader->ReadStartList("Channel");
    for (std::int32_t i = 0; i < count; ++i) {
        // An older element name the list does not know is skipped.
        const int n = StoredChannelNumber(reader->ReadListItem());
        if (n >= 0) FChannels.set(static_cast<std::size_t>(n));
    }
    reader->ReadEndList();
}

namespace {

struct TCurFluorRegistration {
    TCurFluorRegistration() {
        ChartRegistry()->RegisterChartProperty(CurFluorChartName, &TChartCurFluorProperty::StaticClass(),
                                               IChartCurFluorProperty::IID);
    }
    ~TCurFluorRegistration() { ChartRegistry()->UnregisterChartProperty(CurFluorChartName); }
};
const Rtl::TClassRegistrar CurFluorClassRegistration(TChartCurFluorProperty::StaticClass());
const TCurFluorRegistration CurFluorRegistration;

} // namespace

} // namespace DeviceViews
