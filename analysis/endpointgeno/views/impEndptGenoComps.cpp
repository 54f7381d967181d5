/*
 * Turns endpoint genotyping data into the cell values of tables and reports. Two of the sources
 * extend a list source: they handle the columns that need special text and hand the rest to the
 * base class. The third builds a single row from the analysis itself. A value is computed when a
 * cell is read, so a later change in the analysis shows at the next read. The report's sources
 * become ready once SetAnalysis has given them an analysis, while the pane's source also works
 * without one and then falls back to enumeration names.
 */
#include "analysis/endpointgeno/views/impEndptGenoComps.h"

#include "platform/rtl/TypInfo.h"

#include <cstdio>

namespace EndpointGenoViews {

using EndpointGenoModel::IEndptGenoAnalysisSample;
using EndpointGenoModel::TEndptGenoCall;
using Rtl::Intf;
using Rtl::Variant;

namespace {
// The order must match TDisplayIndex below, because a column's position here is the index that
// DoGetPropertyValue switches on.
const std::vector<std::string> DisplayProperties = {"PeakWtFluorDisplay", "PeakMutFluorDisplay", "ScoreDisplay",
                                                    "ResolutionDisplay",  "ManualGroupDisplay",  "CallDisplay"};
enum TDisplayIndex { diPeakWt, diPeakMut, diScore, diResolution, diManualGroup, diCall };

std::string Fixed(const char* pattern, double value) {
    // snprintf stops at 63 characters plus the terminator, so a very large number is cut and
    // cannot overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string CallEnumName(TEndptGenoCall call) { return Rtl::GetEnumName(Rtl::TypeInfo<TEndptGenoCall>(), call); }

// With no analysis epgcHet reads "epgcHet"; with one, the analysis supplies the wording.
std::string CallText(IEndptGenoAnalysis* analysis, TEndptGenoCall call) {
    return analysis ? analysis->GetCallNames(call) : CallEnumName(call);
}
} // namespace

// Just an exact zero becomes empty text; 0.0004 still prints as "0.000".
std::string FluorescenceText(double value) { return value == 0 ? std::string() : Fixed("%.3f", value); }
// Unlike fluorescence, a zero score is printed, as "0.00".
std::string ScoreText(double value) { return Fixed("%.2f", value); }

// ---- Pane's sample table

void TEndptGenoObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    // Inherited names go first, and the display names are appended in their fixed order.
    TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), DisplayProperties.begin(), DisplayProperties.end());
}

Variant TEndptGenoObjectSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    Intf<IEndptGenoAnalysisSample> sample = item ? Rtl::Supports<IEndptGenoAnalysisSample>(item) : nullptr;
    // A missing item, or one that is no endpoint sample, is left to the base class.
    if (!sample) return TEMListObjectSourceExt::DoGetPropertyValue(item, index);
    switch (index) {
    case diPeakWt: return Variant(FluorescenceText(sample->GetPeakWtFluor()));
    case diPeakMut: return Variant(FluorescenceText(sample->GetPeakMutFluor()));
    case diScore: return Variant(ScoreText(sample->GetScore()));
    case diManualGroup: return Variant(sample->GetStatus());
    case diCall: return Variant(CallText(Analysis.get(), sample->GetCall()));
    // ResolutionDisplay has no case above, so it ends here and gives null, as does an index
    // outside the display columns.
    default: return Variant::Null();
    }
}

void TEndptGenoObjectSource::GetHintByPropertyName(Rtl::IInterface* row, const std::string& propertyName,
                                                   std::string& hint) {
    if (propertyName != DisplayProperties[diManualGroup] || !row) return;
    Intf<BaseStore::IEMRoot> item = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(row));
    if (!item || !Rtl::Supports<IEndptGenoAnalysisSample>(item)) return;
    // Reading the same column again keeps the hint identical to the cell's text.
    hint = DoGetPropertyValue(item.get(), diManualGroup).AsString();
}

// ---- Report's sample rows

void TEndptGenoSampleObjectSource::SetAnalysis(IEndptGenoAnalysis* analysis) {
    FAnalysis = Intf<IEndptGenoAnalysis>(analysis);
    // Readiness is evaluated after the field is stored, since EvaluateReady reads FAnalysis;
    // passing null makes the source unready again.
    SetIsReady(EvaluateReady());
}

bool TEndptGenoSampleObjectSource::EvaluateReady() {
    return FAnalysis != nullptr && TEMListObjectSourceExt::EvaluateReady();
}

Variant TEndptGenoSampleObjectSource::DoGetValue(int row, const std::string& property) {
    if (property == "Status") {
        // The whole list's status: the samples publish none of their own under that name.
        Intf<AnalysisModel::IResultList> results =
            FAnalysis ? Rtl::Supports<AnalysisModel::IResultList>(FAnalysis->GetReportSampleList()) : nullptr;
        // Null when there is no analysis or its sample list is no result list; the row number
        // plays no part.
        return results ? Variant(results->GetStatus()) : Variant::Null();
    }
    Variant value = TEMListObjectSourceExt::DoGetValue(row, property);
    if (property == "PeakMutFluor" || property == "PeakWtFluor") {
        // Null and empty values skip the formatting and are returned as they came; 10 becomes
        // "10.00".
        if (!value.IsNull() && !value.IsEmpty()) return Variant(Fixed("%.2f", value.AsDouble()));
    } else if (property == "Call" && FAnalysis && !value.IsNull() && !value.IsEmpty()) {
        // The base class may deliver the call as a number or as an enumeration name, and both are
        // brought to a number here.
        const std::int64_t call = value.IsNumeric()
                                      ? value.AsInteger()
                                      : Rtl::GetEnumValue(Rtl::TypeInfo<TEndptGenoCall>(), value.AsString());
        // The range is checked before the cast; a number outside it leaves the value from the base
        // class unchanged.
        if (call >= EndpointGenoModel::epgcWT && call <= EndpointGenoModel::epgcNone)
            return Variant(FAnalysis->GetCallNames(static_cast<TEndptGenoCall>(call)));
    }
    return value;
}

// ---- Settings table

TEndptGenoSettingsTableSource::TEndptGenoSettingsTableSource(Rtl::TComponent* owner) : ViewKit::TQblObjectSource(owner) {
    SetPropertyNames({"MutChannelRatioDesc", "CCName", "ProgramDesc", "StandardMode", "EPGenoExtExperiment", "Chemistry"});
    // Stays unready until SetAnalysis supplies an analysis.
    SetIsReady(false);
}

void TEndptGenoSettingsTableSource::SetAnalysis(IEndptGenoAnalysis* analysis) {
    FAnalysis = Intf<IEndptGenoAnalysis>(analysis);
    SetIsReady(EvaluateReady());
}

Variant TEndptGenoSettingsTableSource::DoGetValue(int, const std::string& property) {
    if (!FAnalysis) return Variant::Null();
    // Goes from ratio to numerator channel to its name; a gap at either step gives empty text, so
    // the description is still built.
    auto channelName = [](const Intf<BaseModel::IChannelRatio>& ratio) {
        Intf<BaseModel::IChannel> channel = ratio ? ratio->GetNumerator() : nullptr;
        Intf<BaseModel::IEMNamedObject> named = channel ? Rtl::Supports<BaseModel::IEMNamedObject>(channel) : nullptr;
        return named ? named->GetName() : std::string();
    };
    // Despite the property's name the text covers both ratios, the Wt one as allele X and the Mut
    // one as allele Y.
    if (property == "MutChannelRatioDesc")
        return Variant("Allele X: " + channelName(FAnalysis->GetWtChannelRatio()) + " (" +
                       FAnalysis->GetWtChanneLRatioDesc() + ") / Allele Y: " +
                       channelName(FAnalysis->GetMutChannelRatio()) + " (" + FAnalysis->GetMutChanneLRatioDesc() + ")");
    if (property == "CCName") {
        const std::string name = FAnalysis->GetCCName();
        return Variant(name.empty() ? std::string("Off") : name);
    }
    if (property == "ProgramDesc") {
        Intf<AnalysisModel::IProgramAware> program = FAnalysis->GetProgramInfo();
        return program ? Variant(program->GetProgramDesc()) : Variant::Null();
    }
    if (property == "StandardMode") {
        switch (FAnalysis->GetStandardMode()) {
        case EndpointGenoModel::epUseInternal: return Variant("Use In-run");
        case EndpointGenoModel::epNoStds: return Variant("No Standard");
        // A mode such as epNotSet has no text and gives null.
        default: return Variant::Null();
        }
    }
    if (property == "EPGenoExtExperiment") {
        Intf<EndpointGenoModel::IEndptGenoExtExperiment> ext = FAnalysis->GetEPGenoExtExp();
        return Variant(ext ? ext->GetExpName() : std::string("None"));
    }
    if (property == "Chemistry") return Variant(EndpointGenoModel::kEndptGenoReagentStr.at(FAnalysis->GetReagent()));
    return Variant::Null();
}

namespace {
// Constructing these static objects registers the classes, so no function has to be called for it.
const Rtl::TClassRegistrar RegisterSourceClasses[] = {
    Rtl::TClassRegistrar(TEndptGenoObjectSource::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoSampleObjectSource::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoSettingsTableSource::StaticClass()),
};
} // namespace

} // namespace EndpointGenoViews
