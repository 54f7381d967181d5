#include "service/checks/core/VktFilters.h"

#include "service/checks/core/CheckFiles.h"

#include "platform/rtl/Exceptions.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/workbench/commands/CommandTable.h"

#include <filesystem>

namespace CheckCore {

namespace {

constexpr char kFilterTypesFile[] = "VKTFilterTypes.xml";
constexpr char kAlarmSource[] = "Thermion\u00ae 7 II Service Software";
constexpr int kFilterSetSize = 12;

void CheckIndex(int index, int count) {
    if (index < 0 || index >= count) throw Rtl::ERangeError("Range check error (" + std::to_string(index) + ")");
}

} // namespace

// ---- TVktFilter

const Rtl::TPropertyTable& TVktFilter::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TVktFilter>()
                                                 .ReadOnly("FlatFieldParamCount", &TVktFilter::FlatFieldParamCount)
                                                 .Property("Name", &TVktFilter::FFilterName)
                                                 .Property("Position", &TVktFilter::FFilterPos)
                                                 .Property("BandWidth", &TVktFilter::FFilterBandWidth)
                                                 .Property("FilterType", &TVktFilter::FFilterType)
                                                 .Property("Date", &TVktFilter::FFilterDate)
                                                 .Property("WaveLength", &TVktFilter::FFilterWaveLength)
                                                 .Build();
    return table;
}

int TVktFilter::GetFlatFieldParam(int number) const {
    CheckIndex(number, NumberOfFlatFieldParams);
    return FFlatFieldParam[number];
}

void TVktFilter::Set(int position, int waveLength, int bandWith, int filterType, int date,
                     const std::array<int, NumberOfFlatFieldParams>& params) {
    FFilterPos = position;
    FFilterWaveLength = waveLength;
    FFilterBandWidth = bandWith;
    FFilterType = filterType;
    FFilterDate = date;
    FFlatFieldParam = params;
}

void TVktFilter::Set(int position, const CommandWorkbench::TTableResp& r, const char* typeName) {
    // The controller's names, spelling included.
    Set(position, r.Value("WaveLenght"), r.Value("BandWith"), r.Value(typeName), r.Value("Date"),
        {r.Value("FieldFlatten1"), r.Value("Flatfield2"), r.Value("Flatfield3"), r.Value("Flatfield4"),
         r.Value("Flatfield5"), r.Value("Flatfield6")});
}

void TVktFilter::CopyFrom(const TVktFilter& other) {
    Set(other.FFilterPos, other.FFilterWaveLength, other.FFilterBandWidth, other.FFilterType, other.FFilterDate,
        other.FFlatFieldParam);
}

const Rtl::TPropertyTable& TVktExFilter::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TVktExFilter>().Property("RefChannelFactor", &TVktExFilter::FRefChannelFactor).Build();
    return table;
}

void TVktExFilter::Update(int position, const CommandWorkbench::TTableResp& response, int exRefChannelFactor) {
    Set(position, response, "ExType");
    FRefChannelFactor = exRefChannelFactor;
}

void TVktExFilter::Update(int position, int waveLength, int bandWith, int filterType, int date, int refChannelFactor,
                          int param0, int param1, int param2, int param3, int param4, int param5) {
    Set(position, waveLength, bandWith, filterType, date, {param0, param1, param2, param3, param4, param5});
    FRefChannelFactor = refChannelFactor;
}

void TVktExFilter::CopyFrom(const TVktExFilter& other) {
    TVktFilter::CopyFrom(other);
    FRefChannelFactor = other.FRefChannelFactor;
}

void TVktEmFilter::Update(int position, const CommandWorkbench::TTableResp& response) { Set(position, response, "EmType"); }

void TVktEmFilter::Update(int position, int waveLength, int bandWith, int filterType, int date, int param0, int param1,
                          int param2, int param3, int param4, int param5) {
    Set(position, waveLength, bandWith, filterType, date, {param0, param1, param2, param3, param4, param5});
}

// ---- TVktFilters

TVktFilters::TVktFilters() {
    for (int i = 0; i < 6; ++i) {
        FExFilters[i] = std::make_unique<TVktExFilter>();
        FExFilters[i]->FFilterPos = i;
        FEmFilters[i] = std::make_unique<TVktEmFilter>();
        FEmFilters[i]->FFilterPos = i;
    }
}

const Rtl::TPropertyTable& TVktFilters::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TVktFilters>()
            .ReadOnly("NumberOfExFilters", &TVktFilters::NumberOfExFilters)
            .ReadOnly("NumberOfEmFilters", &TVktFilters::NumberOfEmFilters)
            .Property("ExMarkerDetectionFilterPos", &TVktFilters::ExMarkerDetectionFilterPos)
            .Property("EmMarkerDetectionFilterPos", &TVktFilters::EmMarkerDetectionFilterPos)
            .Property("LampIntensityFilterPos", &TVktFilters::LampIntensityFilterPos)
            .Property("FluorScalingFactor", &TVktFilters::FluorScalingFactor)
            .Property("LampMinIntensity", &TVktFilters::LampMinIntensity)
            .Property("EepromStructureType", &TVktFilters::EepromStructureType)
            .Build();
    return table;
}

void TVktFilters::UpdateExFilter(int position, const CommandWorkbench::TTableResp& response, int refChanFactor) {
    GetExFilter(position).Update(position, response, refChanFactor);
}

void TVktFilters::UpdateFilter(int position, const CommandWorkbench::TTableResp& response) {
    GetEmFilter(position).Update(position, response);
}

TVktExFilter& TVktFilters::GetExFilter(int position) const {
    CheckIndex(position, NumberOfExFilters());
    return *FExFilters[position];
}

TVktEmFilter& TVktFilters::GetEmFilter(int position) const {
    CheckIndex(position, NumberOfEmFilters());
    return *FEmFilters[position];
}

void TVktFilters::SetExFilter(int position, const TVktExFilter& filter) { GetExFilter(position).CopyFrom(filter); }

void TVktFilters::SetEmFilter(int position, const TVktEmFilter& filter) { GetEmFilter(position).CopyFrom(filter); }

int TVktFilters::SearchExPosition(int exWaveLength) const {
    for (const auto& f : FExFilters)
        if (f->WaveLength() == exWaveLength) return f->Position();
    return FilterNotFound;
}

int TVktFilters::SearchEmPosition(int emWaveLength) const {
    for (const auto& f : FEmFilters)
        if (f->WaveLength() == emWaveLength) return f->Position();
    return FilterNotFound;
}

std::string TVktFilters::GetFilterSetName() const {
    const std::string path = CheckFilePath(kFilterTypesFile);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    try {
        const TXmlDocument doc = LoadXmlDocument(path);
        if (!doc) throw Rtl::Exception("not well-formed");
        for (_xmlNode* set : XmlElements(XmlRoot(doc.get()))) {
            const std::vector<_xmlNode*> filters = XmlElements(set);
            bool matches = true;
            for (int i = 0; i < kFilterSetSize; ++i) {
                CheckIndex(i, static_cast<int>(filters.size()));
                const int pos = XmlAttribute(filters[i], "pos").AsInteger();
                const int value = XmlAttribute(filters[i], "value").AsInteger();
                const TVktFilter& f = XmlName(filters[i]) == "ExFilter" ? static_cast<const TVktFilter&>(GetExFilter(pos))
                                                                         : GetEmFilter(pos);
                matches = matches && value == f.WaveLength();
            }
            if (matches) return XmlAttribute(set, "name").AsString();
        }
    } catch (const std::exception&) {
        if (auto* framework = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance())
            framework->RaiseAlarm(FilterTypesFileAlarm, {}, kAlarmSource, {},
                                  std::to_string(FilterTypesFileAlarm) + " Unable to load file " + kFilterTypesFile);
    }
    return {};
}

} // namespace CheckCore
