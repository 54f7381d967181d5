/*
 * Implements the older generation of standard curves: pairs of concentration and crossing point,
 * the facts about their origin, and a named data object that holds such a curve. The base curve
 * collects pairs through AddSample, which checks validity anew each time, and the derived curve
 * accepts sample names, positions and run facts only once the curve is valid. The data object
 * passes its name on to the curve it holds. Saving and loading match by key names, with the base
 * class part handled first; many missing keys leave the current value in place, which makes
 * loading into a used object differ from loading into a cleared one.
 */
#include "analysis/quantification/quant/impZDStdCurve.h"

#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/time/tcTime.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
// These are the starting values of the crossing point range and also the marks for a range not yet
// known. Smallest is the smallest positive double, not the most negative one, so it works as a
// lower start only for positive crossing points. A cached 0 lies within 1e-16 of it and therefore
// also counts as not known, which merely makes the getters scan again.
constexpr double Largest = 1.7e308;
constexpr double Smallest = 5e-324;
// The comparison's default tolerance: a cached value within it of a sentinel is not known.
bool NotKnown(double v) { return std::fabs(v - Largest) < 1e-16 * Largest || std::fabs(v - Smallest) < 1e-16; }

// Null passes through as null, so an unset channel can be handed to WriteObject without a test at
// the call.
Intf<IQblStreamable> StoredOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IQblStreamable>(x) : nullptr; }

// The values as a compressed double-array chunk at full precision, in the memory block's text form.
std::string ChunkText(const std::vector<double>& values) {
    // Goes from array to chunk, from chunk to memory block and from block to text;
    // ValuesOfChunkText takes the same steps backwards, so the two must change together.
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->WriteAsDoubleArray(TtcDoubleArray::FromSpan(std::span<const double>(values)), 2147483647);
    return chunk->GetChunk()->GetAsByte64();
}

std::vector<double> ValuesOfChunkText(const std::string& text) {
    // Empty text is what a load gets when the key is missing; it yields no values and never
    // reaches the chunk decoding.
    if (text.empty()) return {};
    Intf<ItcMemoryBlock> block = CotcMemoryBlock::CreateInstance();
    block->SetAsByte64(text);
    Intf<ItcIFF> chunk = CotcIFF::CreateInstance();
    chunk->SetChunk(block.get());
    const TtcDoubleArray a = chunk->GetAsDoubleArray();
    return std::vector<double>(a.begin(), a.begin() + a.Length());
}

// General decimal text of up to 15 significant digits.
std::string DecimalText(double value) {
    // Forty characters are ample: the longest form, such as -1.23456789012345e-308, takes 22 and
    // the terminator one more.
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

void WriteTexts(IQblStreamWriter* writer, const std::vector<std::string>& texts, const std::string& name) {
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    for (const std::string& t : texts) list->Add(t);
    writer->WriteStringlist(list.get(), name);
}

std::vector<std::string> ReadTexts(IQblStreamReader* reader, const std::string& name,
                                   const std::vector<std::string>& current) {
    // A missing list keeps the caller's current texts, while a list that is present but empty
    // replaces them with none.
    if (!reader->HasName(name)) return current;
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    reader->ReadStrings(list.get(), name);
    std::vector<std::string> texts;
    for (int i = 0; i < list->Count(); ++i) texts.push_back(list->Get(i));
    return texts;
}

// Valid indexes run from 0 to size - 1, so with three values index 3 already throws. The getters
// for sample names and positions return empty text in that case instead.
double At(const std::vector<double>& values, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size())
        throw Rtl::ERangeError("Range check error: index " + std::to_string(index));
    return values[static_cast<std::size_t>(index)];
}
} // namespace

// ---- TEMBaseQuantStdCurve

void TEMBaseQuantStdCurve::Constructed() {
    TZDStdCurve::Constructed();
    // A new curve starts as non-linear, and LoadFromStream keeps this when the data name no
    // method.
    FMethod = scmNonLinear;
}

void TEMBaseQuantStdCurve::DoClear(bool notify, bool deep) {
    TZDStdCurve::DoClear(notify, deep);
    FAnchorConcentration = 0;
    FAnchorCrossingPoints.clear();
    FConcentrations.clear();
    FCrossingPoints.clear();
    // The minimum starts high and the maximum low, so that the first sample replaces both: 20 is
    // below 1.7e308 and above 5e-324.
    FMinCP = Largest;
    FMaxCP = Smallest;
    FFitError = 0;
    FIsValid = false;
    FIsExternal = false;
}

// A valid curve has at least three points, at least two different concentrations, and no crossing
// point outside 0 to 1000. Concentrations 100, 100, 100 fail for lack of spread, while 100, 100,
// 10 pass. A crossing point that is not a number fails the comparison and makes the curve invalid.
void TEMBaseQuantStdCurve::Validate() {
    FIsValid = FConcentrations.size() >= 3 &&
               std::any_of(FConcentrations.begin(), FConcentrations.end(),
                           [&](double c) { return c != FConcentrations.front(); }) &&
               std::all_of(FCrossingPoints.begin(), FCrossingPoints.end(), [](double p) { return p >= 0 && p <= 1000; });
}

// Both vectors grow together, so one index addresses the same point in each. Validity is worked
// out anew every time: the third point can make the curve valid, and a later crossing point of -1
// makes it invalid again. The result is the count after the addition, not the index of the new
// point.
std::int32_t TEMBaseQuantStdCurve::AddSample(double concentration, double crossingPoint) {
    FConcentrations.push_back(concentration);
    FCrossingPoints.push_back(crossingPoint);
    Validate();
    if (crossingPoint < FMinCP) FMinCP = crossingPoint;
    if (crossingPoint > FMaxCP) FMaxCP = crossingPoint;
    return GetCount();
}

// Sets both channels without a change notification, unlike the two setters below;
// AssignSampleInformation relies on this to report once at its end.
void TEMBaseQuantStdCurve::AssignSettings(IChannel* numerator, IChannel* denominator) {
    FNumerator = numerator;
    FDenominator = denominator;
}

void TEMBaseQuantStdCurve::SetNumerator(IChannel* value) {
    // Compares identity, not wavelengths: another channel object with equal wavelengths still
    // counts as a change and is reported.
    if (value == FNumerator.get()) return;
    FNumerator = value;
    Modified(AsEMRoot(), "StdNumerator", mtUpdate);
}

void TEMBaseQuantStdCurve::SetDenominator(IChannel* value) {
    if (value == FDenominator.get()) return;
    FDenominator = value;
    Modified(AsEMRoot(), "StdDenominator", mtUpdate);
}

void TEMBaseQuantStdCurve::DefineAnchorStandards(const std::vector<double>& crossingPoints,
                                                 const std::vector<double>& concentrations) {
    const std::string name(ClassName());
    // All three checks come before the first assignment, so a refused call leaves the earlier
    // anchor untouched.
    if (crossingPoints.empty())
        throw EStdCurveBadDimensions(NelkoFmt, "%s.DefineAnchorStandards requires a crossing point.", {name}, 7087,
                                     NelkoES_Warning);
    if (concentrations.empty())
        throw EStdCurveBadDimensions(NelkoFmt, "%s.DefineAnchorStandards requires a concentration.", {name}, 7088,
                                     NelkoES_Warning);
    if (crossingPoints.size() != concentrations.size())
        throw EStdCurveBadDimensions(NelkoFmt,
                                     "%s.DefineAnchorStandards: (aCrossingPoints, aConcentrations) data points do "
                                     "not match up.\r\nLength(aCrossingPoints)=%d; Length(aConcentrations)=%d",
                                     {name, static_cast<std::int64_t>(crossingPoints.size()),
                                      static_cast<std::int64_t>(concentrations.size())},
                                     7089, NelkoES_Warning);
    // The first concentration defines the anchor, and only points with exactly that concentration
    // join it. Concentrations 100, 10, 100 with crossing points 20, 23.3, 20.2 give the anchor 100
    // with 20 and 20.2.
    FAnchorConcentration = concentrations.front();
    FAnchorCrossingPoints.clear();
    for (std::size_t i = 0; i < crossingPoints.size(); ++i)
        if (concentrations[i] == FAnchorConcentration) FAnchorCrossingPoints.push_back(crossingPoints[i]);
    // Both values mark the range as not known, but the other way round than in DoClear. A positive
    // crossing point added afterwards replaces neither of them, so the next call of GetMinCP or
    // GetMaxCP scans the points.
    FMinCP = Smallest;
    FMaxCP = Largest;
}

double TEMBaseQuantStdCurve::GetConcentration(std::int32_t index) { return At(FConcentrations, index); }
double TEMBaseQuantStdCurve::GetCrossingPoint(std::int32_t index) { return At(FCrossingPoints, index); }

// Answers from the cached value unless that is one of the marks, and otherwise scans the points
// and caches the outcome. Without points the result is Largest itself, so callers should not take
// it for a real crossing point.
double TEMBaseQuantStdCurve::GetMinCP() {
    if (!NotKnown(FMinCP)) return FMinCP;
    FMinCP = Largest;
    for (double p : FCrossingPoints) FMinCP = std::min(FMinCP, p);
    return FMinCP;
}

// Works like GetMinCP in the other direction: points at 20, 24.5 and 22 give 24.5, and no points
// give Smallest.
double TEMBaseQuantStdCurve::GetMaxCP() {
    if (!NotKnown(FMaxCP)) return FMaxCP;
    FMaxCP = Smallest;
    for (double p : FCrossingPoints) FMaxCP = std::max(FMaxCP, p);
    return FMaxCP;
}

// Reaching this version is a programming error: a concrete curve class has to give its own answer,
// and the assertion names the class that does not.
bool TEMBaseQuantStdCurve::GetUsedColorComp() {
    Rtl::Assert(false, std::string(ClassName()) + " must override GetUsedColorComp", "impZDStdCurve");
    return false;
}

// The keys are shared with LoadFromStream, and several also serve as steps in the query tool's
// descriptor paths, so renaming one here breaks more than loading.
void TEMBaseQuantStdCurve::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TZDStdCurve::SaveToStream(writer, owner);
    writer->WriteBoolean(FIsExternal, "IsExternal");
    writer->WriteObject(StoredOf(FNumerator.get()).get(), this, "Numerator");
    writer->WriteObject(StoredOf(FDenominator.get()).get(), this, "Denominator");
    writer->WriteBoolean(FIsValid, "IsValid");
    // The compressed values and the range exist in the data only for a valid curve. LoadFromStream
    // reads the flag first and looks for these keys only when it is set.
    if (FIsValid) {
        writer->WriteString(ChunkText(FConcentrations), "Concentrations");
        writer->WriteString(ChunkText(FCrossingPoints), "CrossingPoints");
        writer->WriteDouble(GetMinCP(), "MinCp");
        writer->WriteDouble(GetMaxCP(), "MaxCp");
    }
    writer->WriteDouble(FFitError, "FitError");
    // These text copies are written whether or not the curve is valid. LoadFromStream does not
    // read them; the query tool's StdCurveConcentration descriptor uses the first list to search
    // by concentration.
    std::vector<std::string> concentrations, crossingPoints;
    for (double c : FConcentrations) concentrations.push_back(DecimalText(c));
    for (double p : FCrossingPoints) crossingPoints.push_back(DecimalText(p));
    WriteTexts(writer, concentrations, "UncompressedConcentrations");
    WriteTexts(writer, crossingPoints, "UncompressedCrossingPoints");
    writer->WriteString(StdCurveMethodName(FMethod), "Method");
}

void TEMBaseQuantStdCurve::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TZDStdCurve::LoadFromStream(reader, owner, version);
    FIsExternal = reader->ReadBoolean("IsExternal", FIsExternal);
    // The pairs hold pointers to the fields, so one loop body serves both channels. Unlike the
    // plain values around it, a channel for which nothing suitable is read becomes null and does
    // not keep what it held.
    for (auto [channel, key] : {std::pair{&FNumerator, "Numerator"}, std::pair{&FDenominator, "Denominator"}}) {
        Intf<IQblStreamable> read = reader->ReadObject(this, key, nullptr);
        *channel = read ? Rtl::Supports<IChannel>(read) : nullptr;
    }
    FIsValid = reader->ReadBoolean("IsValid", FIsValid);
    if (FIsValid) {
        // The inner read supplies the default for the outer one, so data that store the values
        // under dataX and dataY still load.
        FConcentrations = ValuesOfChunkText(reader->ReadString("Concentrations", reader->ReadString("dataX", "")));
        FCrossingPoints = ValuesOfChunkText(reader->ReadString("CrossingPoints", reader->ReadString("dataY", "")));
        FMinCP = reader->ReadDouble("MinCp", FMinCP);
        FMaxCP = reader->ReadDouble("MaxCp", FMaxCP);
    }
    FFitError = reader->ReadDouble("FitError", FFitError);
    // The name is decoded into a copy and taken over only on success, so an unknown method name
    // leaves the current method in place.
    TStdCurveMethod method = FMethod;
    if (StdCurveMethodOfName(reader->ReadString("Method", StdCurveMethodName(FMethod)), method)) FMethod = method;
}

// ---- TEMQuantStdCurve

void TEMQuantStdCurve::DoClear(bool notify, bool deep) {
    TEMBaseQuantStdCurve::DoClear(notify, deep);
    FExperimentName.clear();
    FSampleNames.clear();
    FSamplePositions.clear();
    FUsedColorComp = false;
    FColorCompID.clear();
    FColorCompName.clear();
    FInstrumentID.clear();
    FAnalysisNotes.clear();
    // A run time of 0 stands for no date; SaveToStream derives its ValidExpDate flag from this.
    FRunTime = 0;
    FLotNo.clear();
    FChemistryTag.clear();
    FTechnician.clear();
}

// Copies the identifier and source name and keeps no reference to the object; null clears both
// texts and the flag. It sends no notification, which is left to the two callers.
void TEMQuantStdCurve::TakeColorComp(IColorCompensation* colorComp) {
    FUsedColorComp = colorComp != nullptr;
    FColorCompID = colorComp ? colorComp->GetId() : std::string();
    FColorCompName = colorComp ? colorComp->GetSourceName() : std::string();
}

void TEMQuantStdCurve::AssignCCInformation(IColorCompensation* colorComp) {
    TakeColorComp(colorComp);
    Modified(AsEMRoot(), "", mtUpdate);
}

void TEMQuantStdCurve::AssignSampleInformation(const std::string& experimentName, IColorCompensation* colorComp,
                                               const std::vector<std::string>& sampleNames,
                                               const std::vector<std::string>& samplePositions, IChannel* numerator,
                                               IChannel* denominator, const std::string& instrumentID,
                                               const std::string& analysisNotes, const std::string& chemistryTag,
                                               const std::string& lotNo, const std::string& technician,
                                               double runTime) {
    const std::string name(ClassName());
    // Points must be added before this call, since the lists are measured against their count. All
    // checks precede the first assignment, so an exception leaves the curve unchanged: five points
    // with four names raise 7083 before the positions are looked at.
    if (!GetIsValid())
        throw AnalysisModel::EBaseAnalysis(
            NelkoFmt, "%s.AssignSampleInformation: Cannot assign sample information to an invalid standard curve.",
            {name}, 7082, NelkoES_Warning);
    const auto count = static_cast<std::int64_t>(GetCount());
    if (static_cast<std::int64_t>(sampleNames.size()) != count)
        throw EStdCurveBadDimensions(NelkoFmt,
                                     "%s.AssignSampleInformation: number of sample names (%d) does not match the "
                                     "number of data points (%d).",
                                     {name, static_cast<std::int64_t>(sampleNames.size()), count}, 7083,
                                     NelkoES_Warning);
    if (static_cast<std::int64_t>(samplePositions.size()) != count)
        throw EStdCurveBadDimensions(NelkoFmt,
                                     "%s.AssignSampleInformation: number of sample positions (%d) does not match "
                                     "the number of data points (%d).",
                                     {name, static_cast<std::int64_t>(samplePositions.size()), count}, 7084,
                                     NelkoES_Warning);
    FSampleNames = sampleNames;
    FSamplePositions = samplePositions;
    TakeColorComp(colorComp);
    AssignSettings(numerator, denominator);
    FExperimentName = experimentName;
    FInstrumentID = instrumentID;
    FAnalysisNotes = analysisNotes;
    FChemistryTag = chemistryTag;
    FLotNo = lotNo;
    FTechnician = technician;
    FRunTime = runTime;
    Modified(AsEMRoot(), "", mtUpdate);
}

// Texts can be absent although the point exists, as in a curve filled by AddSample alone, so an
// index without a name gives empty text and no exception.
std::string TEMQuantStdCurve::GetSampleName(std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < FSampleNames.size() ? FSampleNames[index] : std::string();
}

std::string TEMQuantStdCurve::GetSamplePosition(std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < FSamplePositions.size() ? FSamplePositions[index]
                                                                                     : std::string();
}

void TEMQuantStdCurve::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // Checked before the base class writes anything, so a refusal leaves the writer untouched.
    if (FSampleNames.size() != FSamplePositions.size())
        throw AnalysisModel::EBaseAnalysis("Sample Names and Positions must have the same count", 7086,
                                           NelkoES_Warning);
    TEMBaseQuantStdCurve::SaveToStream(writer, owner);
    writer->WriteString(FExperimentName, "ExperimentName");
    writer->WriteBoolean(FUsedColorComp, "UsedColorComp");
    writer->WriteString(FColorCompName, "ColorCompName");
    writer->WriteString(FColorCompID, "ColorCompID");
    WriteTexts(writer, FSampleNames, "SampleNames");
    WriteTexts(writer, FSamplePositions, "SamplePositions");
    writer->WriteString(FInstrumentID, "InstrumentId");
    writer->WriteString(FAnalysisNotes, "AnalysisNotes");
    // ExperimentDate is written even for a run time of 0, so this flag tells the loading side
    // whether the date means anything.
    writer->WriteBoolean(FRunTime > 0, "ValidExpDate");
    writer->WriteString(tcTime::DateTimeToISO8601(FRunTime, true), "ExperimentDate");
    writer->WriteString(FLotNo, "LotNo");
    writer->WriteString(FChemistryTag, "ChemistryTag");
    writer->WriteString(FTechnician, "Technician");
}

void TEMQuantStdCurve::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMBaseQuantStdCurve::LoadFromStream(reader, owner, version);
    FExperimentName = reader->ReadString("ExperimentName", FExperimentName);
    FUsedColorComp = reader->ReadBoolean("UsedColorComp", FUsedColorComp);
    FColorCompName = reader->ReadString("ColorCompName", FColorCompName);
    FColorCompID = reader->ReadString("ColorCompID", FColorCompID);
    // Both lists go into locals first and replace the fields only if their counts agree. When one
    // key is missing, the object's current list stands in for it and has to match the other in
    // length.
    std::vector<std::string> names = ReadTexts(reader, "SampleNames", FSampleNames);
    std::vector<std::string> positions = ReadTexts(reader, "SamplePositions", FSamplePositions);
    if (names.size() != positions.size())
        throw AnalysisModel::EBaseAnalysis("Sample Names and Positions must have the same count", 7085,
                                           NelkoES_Warning);
    FSampleNames = std::move(names);
    FSamplePositions = std::move(positions);
    // These values are cleared and not merely skipped, so that an object loaded over earlier
    // content does not keep that content's instrument, notes or date.
    if (version < 2) {
        // The first version knew no instrument, notes or date.
        FInstrumentID.clear();
        FAnalysisNotes.clear();
        FRunTime = 0;
    } else {
        FInstrumentID = reader->ReadString("InstrumentId", FInstrumentID);
        FAnalysisNotes = reader->ReadString("AnalysisNotes", FAnalysisNotes);
        // Without the flag, the object's present run time decides whether a date is looked for.
        if (!reader->ReadBoolean("ValidExpDate", FRunTime > 0)) {
            FRunTime = 0;
        } else {
            const std::string text = reader->ReadString("ExperimentDate", std::string());
            Intf<ItcDateTime> parsed = CotcDateTime::CreateInstance();
            parsed->SetAsISO8601(text);
            // Text that parses as ISO 8601 is used first: with a time zone it is converted to
            // local time, without one it is taken as it stands. Empty or unreadable text leads to
            // a second read of the same key as a date value, with the current run time as its
            // default.
            if (!text.empty() && parsed->HasValue())
                FRunTime = parsed->HasTimeZone() ? parsed->AsLocal() : parsed->AsDateTime();
            else
                FRunTime = reader->ReadDateTime("ExperimentDate", FRunTime);
        }
    }
    // These three are read for every version, and a missing key leaves the current value.
    FLotNo = reader->ReadString("LotNo", FLotNo);
    FChemistryTag = reader->ReadString("ChemistryTag", FChemistryTag);
    FTechnician = reader->ReadString("Technician", FTechnician);
}

// ---- TZDStdCurveDataObj

void TZDStdCurveDataObj::SetStdCurve(IZDStdCurve* curve) {
    // Setting the curve already held does nothing and reports nothing. A new curve that can be
    // named takes this object's name in place of its own, and null just lets go of the held curve.
    if (curve == FStdCurve.get()) return;
    FStdCurve = curve;
    if (Intf<IEMNamedObject> named = curve ? Rtl::Supports<IEMNamedObject>(Intf<IZDStdCurve>(curve)) : nullptr)
        named->SetName(GetName());
    Modified(AsEMRoot(), "StdCurve", mtUpdate);
}

// Keeps the held curve's name equal to the data object's, the same rule that SetStdCurve applies
// when a curve is put in.
void TZDStdCurveDataObj::SetName(const std::string& value) {
    TEMPersistent::SetName(value);
    if (Intf<IEMNamedObject> named = FStdCurve ? Rtl::Supports<IEMNamedObject>(FStdCurve) : nullptr)
        named->SetName(value);
}

void TZDStdCurveDataObj::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    // Nothing is written without a curve, and LoadFromStream then finds no object under this key.
    if (FStdCurve) writer->WriteObject(StoredOf(FStdCurve.get()).get(), this, "StdCurve");
}

void TZDStdCurveDataObj::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    // A curve already held is filled in place, so other references to it see the loaded content.
    // Otherwise the reader creates the object, and one that is not a standard curve leaves the
    // field null.
    if (FStdCurve) {
        reader->ReadObject(StoredOf(FStdCurve.get()).get(), this, "StdCurve");
    } else {
        Intf<IQblStreamable> read = reader->ReadObject(this, "StdCurve", nullptr);
        FStdCurve = read ? Rtl::Supports<IZDStdCurve>(read) : nullptr;
    }
}

void TZDStdCurveDataObj::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Up to version 2 the held curve's name is replaced by the data object's, which has to wait
    // until both have been loaded.
    TEMPersistent::AfterLoad(reader, owner, version);
    // Loading never marks the curve modified.
    if (version <= 2)
        if (Intf<IZDStdCurveImpl> curve = FStdCurve ? Rtl::Supports<IZDStdCurveImpl>(FStdCurve) : nullptr)
            curve->SetNameNoModify(GetName());
}

namespace {
const Rtl::TClassRegistrar RegisterBase(TEMBaseQuantStdCurve::StaticClass());
const Rtl::TClassRegistrar RegisterLegacyCurve(TEMQuantStdCurve::StaticClass());
const Rtl::TClassRegistrar RegisterDataObj(TZDStdCurveDataObj::StaticClass());
// The identifiers QuantStdCurve and StandardCurveDataObject appear again as literals in the
// converter's registration, and the latter in the query tool's paths and result filter, so they
// must stay the same in all these places.
const TModelClassIdsRegistrar LegacyCurveClassIds({
    {"QuantStdCurve", "QuantStdCurve", "Standard Curve", &TEMQuantStdCurve::StaticClass()},
    {"BaseQuantStd", "BaseQuantStdCurve", "Standard Curve", &TEMBaseQuantStdCurve::StaticClass()},
    {"StandardCurveDataObject", "1.0 Legacy Standard Curve", "Standard Curve", &TZDStdCurveDataObj::StaticClass()},
});
} // namespace

} // namespace QuantModel
