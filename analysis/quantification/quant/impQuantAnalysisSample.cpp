/*
 * Holds one sample's quantification results, which Assign fills in two passes: a cycling item sets
 * the call and Cp, then a standard-curve item adds the concentration, accepted only if the first
 * pass left a Cp above 0. The sample type, standard concentration and target name are read from
 * properties looked up on demand and cached until ClearSampleProperties. The results go to the
 * model stream, to a summary and to socket items for display. The two style sheets turn summaries
 * into tab-separated text, so the names written by SaveSummary and the column order of both sheets
 * must stay in step.
 */
#include "analysis/quantification/quant/impQuantAnalysisSample.h"

#include "analysis/quantification/quant/impCycling.h"
#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"

#include <string>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
// The template option of the model's streams: results are never written into a template.
constexpr std::uint32_t TemplateOption = 16;
constexpr double AlmostEqualTolerance = 0.001;

// An uncertain call counts as a detection just like a positive one, both for a valid standard and
// for the early and late Cp status codes.
bool Counts(TPCRDetectorCall call) { return call == pdcUncertain || call == pdcPositive; }
} // namespace

// Reduces the calls of a group to one. Negative is tested first because it conflicts with a
// detection: {negative, uncertain} gives gcInvalid, while {negative} alone gives gcNegative.
TGroupedSampleCall GroupedCallFromCallSet(TPCRCallSet calls) {
    if (calls.Contains(pdcNegative))
        return calls.Contains(pdcUncertain) || calls.Contains(pdcPositive) ? gcInvalid : gcNegative;
    // One uncertain call outweighs the positive ones: {uncertain, positive} gives gcUncertain.
    if (calls.Contains(pdcUncertain)) return gcUncertain;
    return gcPositive;
}

// ---- TQuantAnalysisSample

const Rtl::TPropertyTable& TQuantAnalysisSample::PublishedProperties() {
    using S = TQuantAnalysisSample;
    // Built once, on the first call, and shared by all samples; the lambdas therefore take the
    // sample as an argument and capture nothing.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<S>()
            .ReadOnly("CalculatedConcentration", [](S& s) { return s.GetCalculatedConcentration(); })
            .ReadOnly("CalculatedConcUncertain", [](S& s) { return s.GetCalculatedConcUncertain(); })
            .ReadOnly("Call", [](S& s) { return s.GetCall(); })
            .ReadOnly("Concentration", [](S& s) { return s.GetConcentration(); })
            .ReadOnly("ConcentrationState", [](S& s) { return s.GetConcentrationState(); })
            .ReadOnly("Cp", [](S& s) { return s.GetCp(); })
            .ReadOnly("CpState", [](S& s) { return s.GetCpState(); })
            .ReadOnly("CpUncertain", [](S& s) { return s.GetCpUncertain(); })
            .ReadOnly("IsStandard", [](S& s) { return s.GetIsStandard(); })
            .ReadOnly("IsValidStandard", [](S& s) { return s.GetIsValidStandard(); })
            .ReadOnly("ReplicateOf", [](S& s) { return s.GetReplicateOf(); })
            .ReadOnly("TargetName", [](S& s) { return s.GetTargetName(); })
            .Build();
    return table;
}

// Fetches the three property interfaces for the getters, each of which calls this first, so none
// of them depends on another having run. A property that is absent or lacks the expected interface
// leaves its field null, and the getters then fall back to qsUnknown, 0 or an empty text.
void TQuantAnalysisSample::LookupQuantProperties() {
    if (FPropertiesLooked) return;
    FConcProperty = nullptr;
    FSampleTypeProperty = nullptr;
    FTargetNameProperty = GetSampleChannelProperty("Target Name");
    if (Intf<IProperty> p = GetSampleChannelProperty("Concentration")) FConcProperty = Rtl::Supports<IBaseQuantConcProperty>(p);
    if (Intf<IProperty> p = GetSampleChannelProperty("Quantification Sample Type"))
        FSampleTypeProperty = Rtl::Supports<IQuantSampleTypeProperty>(p);
    // The lookup counts as done only once there is a sample info; before that, the next getter
    // searches again instead of keeping nulls for good.
    FPropertiesLooked = GetSampleInfo().get() != nullptr;
}

// Drops the cached interfaces and resets the flag with them; with the flag still set, the getters
// would go on reporting the fallback values.
void TQuantAnalysisSample::ClearSampleProperties() {
    TChannelAnalysisSample::ClearSampleProperties();
    FConcProperty = nullptr;
    FSampleTypeProperty = nullptr;
    FTargetNameProperty = nullptr;
    FPropertiesLooked = false;
}

TQuantSampleType TQuantAnalysisSample::GetSampleType() {
    LookupQuantProperties();
    return FSampleTypeProperty ? FSampleTypeProperty->GetSampleType() : qsUnknown;
}

std::string TQuantAnalysisSample::GetSampleTypeDesc() {
    LookupQuantProperties();
    // The description is the property's own text, so the typed interface has to be turned back
    // into IProperty to read it.
    Intf<IProperty> p = FSampleTypeProperty ? Rtl::Supports<IProperty>(FSampleTypeProperty) : nullptr;
    return p ? p->GetAsString() : std::string();
}

double TQuantAnalysisSample::GetStandard() {
    LookupQuantProperties();
    return FConcProperty ? FConcProperty->GetConcentration() : 0.0;
}

// Gives 0 for a sample that is not a standard, even if a concentration was entered for it;
// GetStandard returns the entered value regardless of type.
double TQuantAnalysisSample::GetConcentration() { return GetIsStandard() ? GetStandard() : 0.0; }

std::string TQuantAnalysisSample::GetTargetName() {
    LookupQuantProperties();
    return FTargetNameProperty ? FTargetNameProperty->GetAsString() : std::string();
}

// Reads the property afresh on every call, outside the cache of LookupQuantProperties; -1 means
// that there is no replicate property.
std::int32_t TQuantAnalysisSample::GetReplicateOf() {
    Intf<IProperty> p = GetSampleProperty("Replicate of");
    Intf<IGeneralReplicateProperty> replicate = p ? Rtl::Supports<IGeneralReplicateProperty>(p) : nullptr;
    return replicate ? replicate->GetReplOf() : -1;
}

// Either cause is enough: an uncertain call marks the concentration as uncertain even when its
// state is csNormal.
bool TQuantAnalysisSample::GetCalculatedConcUncertain() {
    return FConcentrationState == csUncertain || FCall == pdcUncertain;
}

bool TQuantAnalysisSample::GetIsValidStandard() {
    // All conditions must hold for a usable curve point: an included standard with a known
    // concentration, a Cp and a detection. A standard with concentration 100 and Cp 25 but a
    // negative call is refused.
    return GetIsStandard() && GetIsIncluded() && GetConcentration() > 0 && FCp > 0 && Counts(FCall);
}

// A sample agrees with the other analysis's sample when both are included or both are excluded.
bool TQuantAnalysisSample::IsValidPolicy(bool included) { return GetIsIncluded() == included; }

// Writes the fields directly and not through the setters, so the Modified notices of SetCall,
// SetCp and SetCpState are not sent from here.
void TQuantAnalysisSample::ClearCalculations() {
    TChannelAnalysisSample::ClearCalculations();
    FCp = 0;
    FCpState = cpsNone;
    FCall = pdcNotCalculated;
    FCalculatedConcentration = 0;
}

void TQuantAnalysisSample::SetCall(TPCRDetectorCall value) {
    // An unchanged value returns early, so Modified is reported for real changes only; the other
    // two setters follow the same rule.
    if (FCall == value) return;
    FCall = value;
    Modified(AsEMRoot(), "Call", mtUpdate);
}

void TQuantAnalysisSample::SetCp(double value) {
    if (FCp == value) return;
    FCp = value;
    Modified(AsEMRoot(), "CrossingPoint", mtUpdate);
}

void TQuantAnalysisSample::SetCpState(TCpState value) {
    if (FCpState == value) return;
    FCpState = value;
    Modified(AsEMRoot(), "CpState", mtUpdate);
}

// The source's interfaces decide the path: ICyclingData is tried first and ends the method, and
// only a source without it is examined for IStdCurveData. The cycling item has to be assigned
// before the curve item, since the concentration step depends on the Cp stored here.
void TQuantAnalysisSample::Assign(Rtl::TPersistent* source) {
    Intf<ICyclingData> cycling = source ? source->GetInterface<ICyclingData>() : nullptr;
    if (cycling) {
        TChannelAnalysisSample::Assign(source);
        // A cycling item without data wipes earlier results, so no values of a previous
        // calculation remain in call, Cp or concentration.
        if (!cycling->GetHasData()) {
            ClearCalculations();
        } else if (GetIsIncluded()) {
            FCall = cycling->GetCall();
            // A negative call stores Cp 0 whatever the item reports, which also makes the later
            // concentration step skip this sample.
            FCp = FCall != pdcNegative ? cycling->GetCp() : 0.0;
            FCpState = cycling->GetCpState();
            FCpUncertain = cycling->GetCpUncertain();
            if (FCall == pdcUncertain) AddStatus("?", "Detector Call uncertain");
            // The codes add up: an uncertain call with a small Cp state gets both "?" and "<". A
            // negative call gets neither "<" nor ">", whatever its Cp state.
            if (Counts(FCall) && FCpState == cpsSmall)
                AddStatus("<", "Early Cp call (first five cycles) has higher uncertainty");
            if (Counts(FCall) && FCpState == cpsLarge)
                AddStatus(">", "Late Cp call (last five cycles) has higher uncertainty");
        } else {
            // An excluded sample keeps its call but no Cp or concentration. The call is set after
            // the clearing, which would otherwise reset it to pdcNotCalculated.
            ClearCalculations();
            FCall = cycling->GetCall();
        }
        return;
    }
    TChannelAnalysisSample::Assign(source);
    Intf<IStdCurveData> concentration = source ? source->GetInterface<IStdCurveData>() : nullptr;
    // Written as !(FCp > 0) so that a Cp that is not a number is refused too; FCp <= 0 would let
    // it pass.
    if (!concentration || !GetIsIncluded() || !(FCp > 0)) return;
    FCalculatedConcentration = concentration->GetConcentration();
    FConcentrationState = concentration->GetConcentrationState();
    // The standards and negatives define the curve: their own concentrations are never extrapolations.
    if (FConcentrationState == csUncertain) {
        const TQuantSampleType type = GetSampleType();
        if (type == qsNegative || type == qsStandard) FConcentrationState = csNormal;
    }
    // Tested again after the correction above, so a standard or negative whose state was just set
    // to csNormal does not get the "E" code.
    if (FConcentrationState == csUncertain) AddStatus("E", "Extrapolated concentration in standard curve");
}

bool TQuantAnalysisSample::EquivalentTo(IIntfPersistent* other) {
    if (!TChannelAnalysisSample::EquivalentTo(other)) return false;
    Intf<IQuantAnalysisSample> o = other ? Rtl::Supports<IQuantAnalysisSample>(other) : nullptr;
    if (!o) return true;
    // Calls, states and the uncertainty flag must match exactly, while Cp and concentration are
    // compared with a tolerance, so that tiny floating-point differences do not make two samples
    // differ.
    return o->GetCall() == FCall && o->GetCpState() == FCpState &&
           uZDutils::IsAlmostEqual(o->GetCp(), FCp, AlmostEqualTolerance) && o->GetCpUncertain() == FCpUncertain &&
           uZDutils::IsAlmostEqual(o->GetCalculatedConcentration(), FCalculatedConcentration, AlmostEqualTolerance) &&
           o->GetConcentrationState() == FConcentrationState;
}

void TQuantAnalysisSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysisSample::LoadFromStream(reader, owner, version);
    // Must mirror the same test in SaveToStream: a template holds none of the fields below, so the
    // sample keeps its present values.
    if (reader->OptionsAreSet(TemplateOption)) return;
    auto readByte = [&](std::uint8_t& value, const char* name) {
        const std::uint8_t current = value;
        reader->Read(&value, 1, name, &current);
    };
    // Call and Cp state are one byte each in the stream, so they pass through byte variables
    // instead of being read straight into the enums.
    std::uint8_t call = FCall, state = FCpState;
    readByte(call, "Call");
    FCall = static_cast<TPCRDetectorCall>(call);
    readByte(FCrossingPointStatus, "CrossingPointStatus");
    FCp = reader->ReadDouble("CrossingPoint", FCp);
    readByte(state, "CpState");
    FCpState = static_cast<TCpState>(state);
    FCpUncertain = reader->ReadBoolean("CpUncertain", FCpUncertain);
    FCalculatedConcentration = reader->ReadDouble("CalcConc", FCalculatedConcentration);
    // Version 1 knew only a yes/no flag: true becomes csUncertain, and false leaves the state as
    // it is. From version 2 on, the full state is read under a different name.
    if (version < 2) {
        if (reader->ReadBoolean("CalcConcUnc", false)) FConcentrationState = csUncertain;
    } else {
        FConcentrationState = static_cast<TConcentrationState>(
            reader->ReadEnum(Rtl::TypeInfo<TConcentrationState>(), "ConcStatus", FConcentrationState));
    }
}

// Writes the version 2 layout, in the order in which LoadFromStream reads it. A change to the
// fields here needs the same change there, and a higher class version if older streams are to stay
// readable.
void TQuantAnalysisSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysisSample::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateOption)) return;
    const std::uint8_t call = FCall, state = FCpState;
    writer->Write(&call, 1, "Call");
    writer->Write(&FCrossingPointStatus, 1, "CrossingPointStatus");
    writer->WriteDouble(FCp, "CrossingPoint");
    writer->Write(&state, 1, "CpState");
    writer->WriteBoolean(FCpUncertain, "CpUncertain");
    writer->WriteDouble(FCalculatedConcentration, "CalcConc");
    writer->WriteEnum(Rtl::TypeInfo<TConcentrationState>(), FConcentrationState, "ConcStatus");
}

void TQuantAnalysisSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TChannelAnalysisSample::SaveSummary(verbosity, writer);
    writer->WriteEnum(Rtl::TypeInfo<TPCRDetectorCall>(), FCall, "Call");
    writer->WriteDouble(FCp, "CrossingPoint", true);
    writer->WriteBoolean(FCpUncertain, "CpUncertain");
    writer->WriteEnum(Rtl::TypeInfo<TCpState>(), FCpState, "CpState");
    // A relative concentration is written as 0, since it is not an absolute amount; the socket
    // item shows "n/a" in the same case.
    writer->WriteDouble(FConcentrationState == csRelative ? 0.0 : FCalculatedConcentration, "CalcConc", true);
    writer->WriteDouble(GetConcentration(), "StandardConc", true);
    writer->WriteBoolean(GetCalculatedConcUncertain(), "CalcConcUnc");
}

// ---- TQuantInfo

TQuantInfo::TQuantInfo(IAnalysisSample* sample, IAnalysisFilterController* controller)
    : TAnalysisInfo(sample, controller), FSample(sample ? Rtl::Supports<IQuantAnalysisSample>(sample) : nullptr) {}

Intf<ISocketInfoItem> TQuantInfo::GetSocketItems(std::int32_t index) {
    // Also protects FSample: without a quantification sample GetCount is 0, so every index is
    // refused before the pointer is used.
    if (index < 0 || index >= GetCount())
        throw Rtl::ERangeError("Range check error: socket item " + std::to_string(index) + " of a quantification sample");
    // The order of the names must match the cases of the switch below; the default case serves
    // index 4, "Std Conc".
    static const char* const Names[] = {"Sample name", "Cp", "Conc", "Sample type", "Std Conc"};
    auto orNotAvailable = [](const std::string& text) { return text.empty() ? std::string("n/a") : text; };
    std::string value;
    switch (index) {
    case 0: value = FSample->GetName(); break;
    case 1: value = orNotAvailable(uZDutils::ztFormatFloat(FSample->GetCp(), zdfCrossingPoint)); break;
    case 2:
        value = FSample->GetConcentrationState() == csRelative
                    ? std::string("n/a")
                    : orNotAvailable(uZDutils::ztFormatFloat(FSample->GetCalculatedConcentration(), zdfConcentration));
        break;
    case 3: value = FSample->GetSampleTypeDesc(); break;
    default: value = orNotAvailable(uZDutils::ztFormatFloat(FSample->GetConcentration(), zdfConcentration)); break;
    }
    return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(
        Rtl::New<TAnalysisInfoItem>(Names[index], value, calcColor(index, FSample->GetPosition()))));
}

// ---- The export style sheet

const std::string& BaseQuantHeaderXSL() {
    static const std::string sheet = [] {
        const char* const captions[] = {"\"Analysis Name\"", "Included",    "Position",      "\"SampleName\"",
                                        "CrossingPoint",       "Concentration", "Standard",    "\"StatusCodes\"",
                                        "\"StatusDesc\"",      "Call",        "CpUncertain",   "CpState",
                                        "CalcConcUncertain"};
        std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                        "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>"
                        "<xsl:template match=\"/\">";
        const std::size_t n = std::size(captions);
        // Each tab shares a text node with its caption, so it is not stripped as white space. The
        // last caption gets none, giving twelve tabs for thirteen captions.
        for (std::size_t i = 0; i < n; ++i)
            s += std::string("<text>") + captions[i] + (i + 1 < n ? "&#9;" : "") + "</text>";
        return s + "</xsl:template></xsl:stylesheet>";
    }();
    return sheet;
}

// Builds a sheet that writes one line per AnalysisSample. Each entry pairs a summary property with
// the text that follows it, and that text may close the quotes of its own field and open those of
// the next: Position ends with a tab and a quote, name with a quote and a tab, so only the name is
// quoted.
std::string BaseQuantBatchXSL(const std::string& root) {
    // The separators are xsl:text: a literal element whose text is only a tab or a line end would be stripped
    // from the sheet as white space, and the cells would run together on one line.
    static const char* const Fields[][2] = {
        {"IsIncluded", "<xsl:text>&#9;</xsl:text>"},   {"Position", "<xsl:text>&#9;\"</xsl:text>"},
        {"name", "<xsl:text>\"&#9;</xsl:text>"},       {"CrossingPoint", "<xsl:text>&#9;</xsl:text>"},
        {"CalcConc", "<xsl:text>&#9;</xsl:text>"},     {"StandardConc", "<xsl:text>&#9;\"</xsl:text>"},
        {"WarnCodes", "<xsl:text>\"&#9;\"</xsl:text>"}, {"WarnDesc", "<xsl:text>\"&#9;</xsl:text>"},
        {"Call", "<xsl:text>&#9;</xsl:text>"},         {"CpUncertain", "<xsl:text>&#9;</xsl:text>"},
        {"CpState", "<xsl:text>&#9;</xsl:text>"},      {"CalcConcUnc", "<xsl:text>&#10;</xsl:text>"},
    };
    // Mere indentation of the sheet: these tabs form text nodes of white space only, which XSLT
    // strips, so they add nothing to the export.
    const std::string tabs = "\t\t\t";
    std::string xsl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      "\t<xsl:output method=\"text\" />\t<xsl:template match=\"/\">\t\t<xsl:for-each select=\"/";
    // The root goes into the two XPath expressions as it stands, so it has to be a valid element
    // name.
    xsl += root + "/analysis/AnalysisSamples/AnalysisSample\">";
    xsl += tabs + "<xsl:text>\"</xsl:text>";
    // An absolute path, because inside the loop the current node is a sample while the name
    // belongs to the analysis. It is repeated on each line as the first of the thirteen columns.
    xsl += tabs + "<xsl:value-of select=\"/" + root + "/analysis/prop[@name = 'name']\"/>";
    xsl += tabs + "<xsl:text>\"&#9;</xsl:text>";
    for (const auto& field : Fields) {
        // A property missing from the summary selects nothing and gives an empty cell, so the
        // columns after it keep their places.
        xsl += tabs + "<xsl:value-of select=\"prop[@name = '" + field[0] + "']\"/>";
        xsl += tabs + field[1];
    }
    xsl += "\t\t</xsl:for-each>\t</xsl:template></xsl:stylesheet>";
    return xsl;
}

namespace {
const Rtl::TClassRegistrar RegisterQuantSample(TQuantAnalysisSample::StaticClass());
const TModelClassIdsRegistrar QuantSampleClassIds({
    {"QuantSampleB", "Quantification Analysis Sample", "Other", &TQuantAnalysisSample::StaticClass()},
});
} // namespace

} // namespace QuantModel
