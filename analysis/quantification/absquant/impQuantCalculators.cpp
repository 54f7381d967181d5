/*
 * Turns the fluorescence curves of a channel into calls and crossing points in two stages.
 * TDetectorCalculator checks the curves and has the detector call them; T2ndDerivCalculator
 * requests that output for its own data and passes the calls on to the crossing-point finder. In
 * both, DoCalculate stores results by the curve's index among the samples with data, and
 * CreateOutput translates sample positions into that index for the subset asked for. The subset
 * positions and settings are kept in the calculator, so BeforeCalculate must run before
 * DoCalculate, and it or DoAlreadyCalculated before CreateOutput. TCyclingInput carries the
 * settings and decides whether two requests are the same.
 */
#include "analysis/quantification/absquant/impQuantCalculators.h"

#include "analysis/quantification/absquant/intCPFinder.h"
#include "analysis/quantification/absquant/intPCRDetector.h"
#include "analysis/quantification/absquant/intQuantCurveValidate.h"
#include "analysis/quantification/quant/impCycling.h"
#include "model/tcStream.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AbsQuantModel {

namespace {
constexpr const char* CalculatorsUnit = "impQuantCalculators";
// The instrument type the detector judges the curves for.
constexpr const char* DetectorMachineType = "TN 1.3";

// Raises with warning severity and does not return, so callers go on after it without a branch of
// their own. Each use in this file passes a different number, which tells the failures apart.
[[noreturn]] void CalcWarning(const std::string& text, std::int32_t number) {
    throw ECalcException(text, number, NelkoES_Warning);
}

// Creates the algorithm by its registered alias and asks it for the interface I. An object without
// that interface raises here, so callers use the result without a null test.
template <class I> Intf<I> NewAlgorithm(const char* alias) {
    Intf<I> algorithm = Rtl::Supports<I>(CreateAlgorithm(alias));
    if (!algorithm) throw EEMException(std::string(alias) + " class doesn't implement its algorithm interface", 1115);
    return algorithm;
}

// Gives the index of the first match, or -1 when the value is absent; of duplicates only the first
// is found. In {2, 5, 9} the value 5 gives 1 and 7 gives -1.
std::int32_t IndexIn(const TPositions& list, std::int32_t value) {
    const auto at = std::find(list.begin(), list.end(), value);
    return at == list.end() ? -1 : static_cast<std::int32_t>(at - list.begin());
}

// The text recorded for the key, empty for none.
std::string ErrorFor(const TPositions& keys, const std::vector<std::string>& texts, std::int32_t key) {
    // A key whose index lies beyond the texts counts as having no text, so lists of unequal length
    // do not raise.
    const std::int32_t e = IndexIn(keys, key);
    return e >= 0 && static_cast<std::size_t>(e) < texts.size() ? texts[static_cast<std::size_t>(e)] : std::string();
}

template <class T> std::vector<T> VectorOf(const TtcDynArray<T>& a) { return std::vector<T>(a.begin(), a.end()); }
// The way back from VectorOf: the algorithms take dynamic arrays while results and outputs hold
// vectors. The length is set before the copy because std::copy writes only into elements that
// exist.
template <class T> TtcDynArray<T> ArrayOf(const std::vector<T>& v) {
    TtcDynArray<T> a;
    a.SetLength(static_cast<std::ptrdiff_t>(v.size()));
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}
} // namespace

// ---- TCyclingInput

void TCyclingInput::SetBias(std::int32_t value) {
    // The check stands before the assignment, so if it raises the field keeps its old value. The
    // other setters follow the same order.
    CalcAlreadyError("Bias");
    FBias = value;
}
void TCyclingInput::SetCallsPerAssay(bool value) {
    CalcAlreadyError("CallsPerAssay");
    FCallsPerAssay = value;
}
void TCyclingInput::SetDefaultSignalToNoise(double value) {
    CalcAlreadyError("DefaultSignalToNoise");
    FDefaultSignalToNoise = value;
}
void TCyclingInput::SetMachineType(const std::string& value) {
    CalcAlreadyError("MachineType");
    FMachineType = value;
}
void TCyclingInput::ClearInhibitionControls() {
    CalcAlreadyError("InhibitionControls");
    FControlPositions.clear();
}
void TCyclingInput::SetInhibitionControls(const std::vector<std::int32_t>& values) {
    CalcAlreadyError("InhibitionControls");
    FControlPositions = values;
}

// The base class is asked first and its message stands if it refuses. After that the mode must
// have been chosen; the other cycling settings are not tested here.
bool TCyclingInput::ReadyToCalculate(std::string& message) {
    if (!TChannelCalcInput::ReadyToCalculate(message)) return false;
    if (FMode != cmNotSet) return true;
    message = "Mode not set";
    return false;
}

bool TCyclingInput::SameSettings(std::int32_t bias, double signalToNoise, const TPositions& controls,
                                 TCyclingCalcMode mode) const {
    return bias == FBias && std::fabs(signalToNoise - FDefaultSignalToNoise) < 0.001 &&
           ListsSame(controls, FControlPositions) && mode == FMode;
}

// Compares through interfaces, because the other input is known only as an ICalcInput. The control
// positions come from ICyclingInputImpl, so an input lacking either interface, or a null one, is
// not the same.
bool TCyclingInput::InputSame(ICalcInput* input) {
    if (!TChannelCalcInput::InputSame(input)) return false;
    Intf<ICyclingInput> other = input ? Rtl::Supports<ICyclingInput>(input) : nullptr;
    Intf<ICyclingInputImpl> impl = input ? Rtl::Supports<ICyclingInputImpl>(input) : nullptr;
    return other && impl &&
           SameSettings(other->GetBias(), other->GetDefaultSignalToNoise(), impl->GetControlPositions(),
                        other->GetMode());
}

// The class is tested before the static_cast, which is valid only for a TCyclingInput or a class
// derived from it. After that the other object's fields are read directly.
bool TCyclingInput::SameComputation(TCalcInput& other) {
    if (!TChannelCalcInput::SameComputation(other) || !other.InheritsFrom(TCyclingInput::StaticClass())) return false;
    auto& cycling = static_cast<TCyclingInput&>(other);
    return SameSettings(cycling.FBias, cycling.FDefaultSignalToNoise, cycling.FControlPositions, cycling.FMode);
}

// Reads the same names that SaveToStream writes, base class first. The fields are set directly,
// without the check the setters make, and each read is handed the field's present value as its
// default.
void TCyclingInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelCalcInput::LoadFromStream(reader, owner, version);
    FBias = reader->ReadInteger("Bias", FBias);
    FCallsPerAssay = reader->ReadBoolean("PerAssay", FCallsPerAssay);
    FDefaultSignalToNoise = reader->ReadDouble("DefSigToNoise", FDefaultSignalToNoise);
    FMode = static_cast<TCyclingCalcMode>(reader->ReadEnum(Rtl::TypeInfo<TCyclingCalcMode>(), "Mode", FMode));
    // A stream without this name leaves the control positions as they are, while one with an empty
    // list clears them.
    if (!reader->HasName("CtrlPos")) return;
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    reader->ReadStrings(list.get(), "CtrlPos");
    FControlPositions.clear();
    for (int i = 0; i < list->Count(); ++i) FControlPositions.push_back(Rtl::StrToInt(list->Get(i)));
}

void TCyclingInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelCalcInput::SaveToStream(writer, owner);
    writer->WriteInteger(FBias, "Bias");
    writer->WriteBoolean(FCallsPerAssay, "PerAssay");
    writer->WriteDouble(FDefaultSignalToNoise, "DefSigToNoise");
    writer->WriteEnum(Rtl::TypeInfo<TCyclingCalcMode>(), FMode, "Mode");
    // The positions are stored as decimal texts, 3 and 17 as "3" and "17", which LoadFromStream
    // turns back with StrToInt. The list is written even when empty, so that loading can tell no
    // controls from a missing entry.
    Rtl::TOwned<Rtl::TStringList> list = Rtl::NewOwned<Rtl::TStringList>();
    for (std::int32_t p : FControlPositions) list->Add(std::to_string(p));
    writer->WriteStringlist(list.get(), "CtrlPos");
}

// ---- TDetectorResults

void TDetectorResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The version is tested before anything is read, so an old stream is refused without changing
    // the object.
    Rtl::Assert(version >= 2, "Cannot read old version.", CalculatorsUnit);
    TSampleResults::LoadFromStream(reader, owner, version);
    const std::int32_t count = reader->ReadInteger("CallLength", 0);
    // A negative count is treated as zero. The buffer starts as pdcNegative, so a byte the read
    // did not fill would stand for a negative call.
    std::vector<std::uint8_t> calls(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)), pdcNegative);
    if (!calls.empty()) reader->Read(calls.data(), static_cast<std::int32_t>(calls.size()), "Calls", nullptr);
    FCalls.clear();
    for (std::uint8_t c : calls) FCalls.push_back(static_cast<TPCRDetectorCall>(c));
    tcStream::ReadArray("Early", FEarly, reader);
    tcStream::ReadArray("CallUncertain", FCpUncertain, reader);
}

void TDetectorResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleResults::SaveToStream(writer, owner);
    // Each call is narrowed to one byte, so the stored form does not depend on the size of the
    // enum; loading reads the same layout.
    const std::vector<std::uint8_t> calls(FCalls.begin(), FCalls.end());
    // The length goes before the block because loading sizes its buffer from it. With no calls the
    // block is left out, and loading skips its read in the same case.
    writer->WriteInteger(static_cast<std::int32_t>(calls.size()), "CallLength");
    if (!calls.empty()) writer->Write(calls.data(), static_cast<std::int32_t>(calls.size()), "Calls");
    tcStream::WriteArray("Early", FEarly, writer);
    tcStream::WriteArray("CallUncertain", FCpUncertain, writer);
}

// ---- TQuantCalculator

void TQuantCalculator::TakeSubsetSamplePositions(ICalcInput* input) {
    // Cleared first, so an input without a subset or without a position list leaves no positions,
    // not those of the request before. The output then has no entries.
    FSubsetSamplePositions.clear();
    Intf<ISubsetCalcInput> subset = input ? Rtl::Supports<ISubsetCalcInput>(input) : nullptr;
    Intf<ISampleSubset> samples = subset ? subset->GetSampleSubset() : nullptr;
    Intf<ISamplePosList> list = samples ? Rtl::Supports<ISamplePosList>(samples->GetSampleList()) : nullptr;
    if (!list) return;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) FSubsetSamplePositions.push_back(list->GetPosItem(i)->GetPosition());
}

// Results that already exist still need the positions of the new request, since CreateOutput
// selects by them.
void TQuantCalculator::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TBaseCyclingCalculator::DoAlreadyCalculated(input, results);
    TakeSubsetSamplePositions(input);
}

// DoCalculate is not given the input, so the settings it needs are copied into fields here. The
// base class runs first.
void TQuantCalculator::BeforeCalculate(ICalcInput* input) {
    TBaseCyclingCalculator::BeforeCalculate(input);
    TakeSubsetSamplePositions(input);
    Intf<ICyclingInput> cycling = input ? Rtl::Supports<ICyclingInput>(input) : nullptr;
    Intf<ICyclingInputImpl> impl = input ? Rtl::Supports<ICyclingInputImpl>(input) : nullptr;
    // Both interfaces are needed, the second for the control positions. The lines below rely on
    // InvalidInput not returning.
    if (!cycling || !impl) InvalidInput("ICyclingInput");
    FBias = cycling->GetBias();
    FControlPositions = impl->GetControlPositions();
    FDefaultSignalToNoise = cycling->GetDefaultSignalToNoise();
    FMode = cycling->GetMode();
}

// ---- TDetectorCalculator

Intf<ICalcInput> TDetectorCalculator::CreateInput() {
    // The cast goes by way of TCalcInput, which settles which ICalcInput base is taken.
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TCyclingInput>())));
}

// An algorithm is created only to be asked for its version. TPCRDetector answers with the file
// version of its library, so this call can load the library.
std::string TDetectorCalculator::GetDataVersion() {
    return NewAlgorithm<IPCRDetector>("PCRDetectorAlgorithm")->GetVersion();
}

void TDetectorCalculator::BeforeCalculate(ICalcInput* input) {
    TQuantCalculator::BeforeCalculate(input);
    // The first row must hold more than 10 values: 10 raises, 11 passes. Empty is tested first
    // because FCycles[0] needs a row to exist.
    if (FCycles.Empty() || FCycles[0].Length() <= 10) CalcWarning("Insufficient data for detector.", 7133);
}

void TDetectorCalculator::DoCalculate(Intf<ICalcResults>& results) {
    // The curve check runs before the detector, so data it rejects as a whole never reaches the
    // detector. Its sample indexes and texts are kept until the end, where they become the error
    // information of the results.
    Intf<IQuantCurveValidate> check = NewAlgorithm<IQuantCurveValidate>("QuantCurveValidateAlgorithm");
    check->SetCycles(FCycles);
    check->SetFluors(FFluors);
    if (!check->Calculate()) CalcWarning(check->GetErrorMessage(), 7134);
    const TtcIntegerArray codes = check->GetErrCodes();
    const TtcStringArray texts = check->GetErrMsgs();
    // A negative code: the data cannot be called at all; the others only mark their curves.
    for (std::int32_t k = 0; k < codes.Length(); ++k)
        if (codes[k] < 0) CalcWarning(k < texts.Length() ? texts[k] : std::string(), 7135);

    Intf<IPCRDetector> detector = NewAlgorithm<IPCRDetector>("PCRDetectorAlgorithm");
    detector->SetCycles(FCycles);
    detector->SetFluors(FFluors);
    detector->SetBias(FBias);
    detector->SetMachineType(DetectorMachineType);
    detector->SetMaxPossibleSamples(MaxPossibleSamples());
    // Any mode other than cmConfidence runs the detector in its other mode.
    detector->SetHighConfidence(FMode == cmConfidence);
    if (!detector->Calculate()) CalcWarning(detector->GetErrorMessage(), 7137);

    auto* made = Rtl::New<TDetectorResults>();
    // The interface takes hold of the new object before it is filled, so it has an owner should
    // one of the setters below raise. The raw pointer stays usable while results holds the object.
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    made->SetCalls(detector->GetCall());
    made->SetEarly(VectorOf(detector->GetEarly()));
    made->SetCpUncertain(VectorOf(detector->GetSampleFlag()));
    // Stored with the results because it gives the indexes their meaning: calls[k] belongs to the
    // k-th position of this list.
    made->SetPositions(SamplesWithData());
    // Keyed by the curve's index among the samples with data, as the check gives it.
    made->SetErrorInfo(VectorOf(check->GetSampleIdx()), VectorOf(texts));
}

// Only subset positions that have data get an entry. With data at 2, 5 and 9 and a subset of 5, 7
// and 9, the entries are for 5 (k = 1) and 9 (k = 2), and 7 is left out.
Intf<ICalcOutput> TDetectorCalculator::CreateOutput(ICalcResults* results) {
    Intf<IDetectorResults> detected = results ? Rtl::Supports<IDetectorResults>(results) : nullptr;
    Intf<ISampleResults> sample = results ? Rtl::Supports<ISampleResults>(results) : nullptr;
    if (!detected || !sample) InvalidResults("IDetectorResults");
    // The samples with data of the calculation the results come from (stored ones too).
    const TPositions withData = sample->GetPositions();
    const TPositions errorKeys = sample->GetErrorPositions();
    const std::vector<std::string> errors = sample->GetErrors();
    const TPCRCallArray calls = detected->GetCalls();
    const std::vector<std::int32_t> early = detected->GetEarly();
    const std::vector<bool> uncertain = detected->GetCpUncertain();
    auto* output = Rtl::New<TDetectorOutput>();
    Intf<ICalcOutput> made(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    TPCRCallArray outCalls;
    std::vector<std::int32_t> outEarly;
    std::vector<bool> outUncertain;
    for (std::int32_t p : Intersection(SubsetSamplePositions(), withData)) {
        // The positions come from the intersection, so the index is found. A -1 would become a
        // huge unsigned number and fail the range test below.
        const auto k = static_cast<std::size_t>(IndexIn(withData, p));
        if (k >= calls.size() || k >= early.size() || k >= uncertain.size())
            throw Rtl::ERangeError(Rtl::Messages::RangeError);
        outCalls.push_back(calls[k]);
        outEarly.push_back(early[k]);
        outUncertain.push_back(uncertain[k]);
        // The error key changes here from curve index to sample position: in the example above, a
        // text stored under key 1 is put out for position 5. T2ndDerivCalculator relies on the
        // keys being positions.
        const std::int32_t e = IndexIn(errorKeys, static_cast<std::int32_t>(k));
        if (e >= 0 && static_cast<std::size_t>(e) < errors.size()) {
            output->ErrorPositions().push_back(p);
            output->Errors().push_back(errors[static_cast<std::size_t>(e)]);
        }
        // Appended in step with the calls, so the k-th position belongs to the k-th call.
        // T2ndDerivCalculator compares this list with its own samples.
        output->SamplesWithData().push_back(p);
    }
    output->SetCalls(outCalls);
    output->SetEarly(outEarly);
    output->SetCpUncertain(outUncertain);
    return made;
}

// ---- T2ndDerivCalculator

Intf<ICalcInput> T2ndDerivCalculator::CreateInput() {
    // The same input class as the detector's, so both stages understand the same settings.
    return Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TCyclingInput>())));
}

void T2ndDerivCalculator::BeforeCalculate(ICalcInput* input) {
    TQuantCalculator::BeforeCalculate(input);
    Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input);
    // Kept for DetectorOutput, which builds a second request from the same sources during
    // DoCalculate, when the input is no longer at hand.
    FProvider = channel->GetAcquisitionProvider();
    FSubset = channel->GetSampleSubset();
    FFormat = channel->GetDetectionFormat();
    FNumerator = channel->GetNumerator();
    FDenominator = channel->GetDenominator();
}

Intf<IDetectorOutput> T2ndDerivCalculator::DetectorOutput() {
    // With a manager the detector calculator is fetched by its registered alias; without one a new
    // calculator is made that serves this call only.
    Intf<ICalculator> detector = FMgr ? FMgr->GetCalculator("DetectorCalc")
                                      : Intf<ICalculator>(static_cast<ICalculator*>(Rtl::New<TDetectorCalculator>()));
    // The detector makes its own input object. request and input are two interfaces of that one
    // object: the settings go in through input, and Calculate receives it through request.
    Intf<ICalcInput> request = detector->CreateInput();
    Intf<ICyclingInput> input = Rtl::Supports<ICyclingInput>(request);
    if (!input) InvalidInput("ICyclingInput");
    input->Initialize(FProvider.get(), FSubset.get());
    input->SetDetectionFormat(FFormat.get());
    input->SetProgramNo(ProgramNo());
    input->SetNumerator(FNumerator.get());
    input->SetDenominator(FDenominator.get());
    input->SetBias(FBias);
    input->SetDefaultSignalToNoise(FDefaultSignalToNoise);
    input->SetMaxPossibleSamples(MaxPossibleSamples());
    input->SetMode(FMode);
    // The calculation returns a general output. One that does not offer IDetectorOutput is
    // reported as invalid, so the caller gets a usable interface or an exception.
    Intf<IDetectorOutput> output = Rtl::Supports<IDetectorOutput>(detector->Calculate(request.get()));
    if (!output) InvalidResults("IDetectorOutput");
    return output;
}

void T2ndDerivCalculator::DoCalculate(Intf<ICalcResults>& results) {
    // Tested before the detector is asked, so an empty program gets this message with its number
    // and not the detector's general one.
    if (FCycles.Empty())
        throw ECalcException(NelkoFmt, "No fluoresence data in program %d for subset.", {ProgramNo()}, 7132,
                             NelkoES_Warning);
    Intf<IDetectorOutput> detected = DetectorOutput();
    const TPositions detectedWithData = detected->GetSamplesWithData();
    // The lists must agree in content and order, because the detector's calls are handed to the
    // finder by index. Positions {1, 2} against {1, 3} fail too, though the message then shows two
    // equal counts.
    if (detectedWithData != SamplesWithData())
        throw ECalcException(NelkoFmt,
                             "Detector results differ from fluoresence data in %s.DoCalculate (%d samples with data "
                             "in detector results, %d samples with data in fluoresence).",
                             {std::string(ClassName()), static_cast<std::int32_t>(detectedWithData.size()),
                              static_cast<std::int32_t>(SamplesWithData().size())},
                             7130, NelkoES_Warning);
    const TPCRCallArray calls = detected->GetCalls();
    Intf<ICpFinder> finder = NewAlgorithm<ICpFinder>("CrossingPointFinderAlgorithm");
    finder->SetCycles(FCycles);
    finder->SetFluors(FFluors);
    finder->SetCall(calls);
    finder->SetMaxPossibleSamples(MaxPossibleSamples());
    finder->SetEarly(ArrayOf(detected->GetEarly()));
    if (!finder->Calculate()) CalcWarning(finder->GetErrorMessage(), 7136);
    const TtcDoubleArray cps = finder->GetCrossingPoints();
    // Crossing point k is stored beside call k, so a differing count would pair values of
    // different curves. The states and uncertain flags are tested later, in CreateOutput.
    if (static_cast<std::size_t>(cps.Length()) != calls.size())
        CalcWarning("Detector and CrossingPoint results differ in size.", 7131);

    auto* made = Rtl::New<QuantModel::TCyclingResults>();
    results = Intf<ICalcResults>(static_cast<ICalcResults*>(static_cast<TSampleResults*>(made)));
    made->SetCalls(calls);
    made->SetCps(VectorOf(cps));
    made->SetCpState(finder->GetCpState());
    // The uncertain flags are the detector's sample flags, taken from its output; the finder's own
    // flags are stored as the state in the line above.
    made->SetCpUncertain(detected->GetCpUncertain());
    made->SetPositions(SamplesWithData());
    // Keyed by sample position, as the detector output gives them.
    made->SetErrorInfo(detected->GetErrorPositions(), detected->GetErrors());
}

// Unlike the detector's output, this one gets an entry for every subset position. With data at 2
// and 5 and a subset of 2, 3 and 5, positions 2 and 5 take the values at k = 0 and 1, while 3 has
// k = -1 and gets an entry without data.
Intf<ICalcOutput> T2ndDerivCalculator::CreateOutput(ICalcResults* results) {
    Intf<QuantModel::ICyclingResults> cycling = results ? Rtl::Supports<QuantModel::ICyclingResults>(results) : nullptr;
    Intf<ISampleResults> sample = results ? Rtl::Supports<ISampleResults>(results) : nullptr;
    if (!cycling || !sample) InvalidResults("ICyclingResults");
    const TPositions withData = sample->GetPositions();
    const TPositions errorKeys = sample->GetErrorPositions();
    const std::vector<std::string> errors = sample->GetErrors();
    const TPCRCallArray calls = cycling->GetCalls();
    const std::vector<double> cps = cycling->GetCps();
    const TCpStateArray states = cycling->GetCpState();
    const std::vector<bool> uncertain = cycling->GetCpUncertain();
    auto* output = Rtl::New<QuantModel::TCyclingOutput>();
    Intf<ICalcOutput> made(static_cast<ICalcOutput*>(static_cast<TCalcOutput*>(output)));
    for (std::int32_t p : SubsetSamplePositions()) {
        const std::int32_t k = IndexIn(withData, p);
        // Looked up by position and not by k, because the stored errors came from the detector
        // output. It is fetched before the branch since both kinds of entry carry it.
        std::string error = ErrorFor(errorKeys, errors, p);
        // For k = -1 this is a huge number; it is used only after k >= 0 has been tested.
        const auto at = static_cast<std::size_t>(k);
        if (k >= 0 && at < calls.size()) {
            // A call exists for this index, so its other values must exist too; shorter lists mean
            // inconsistent results and raise.
            if (at >= cps.size() || at >= states.size() || at >= uncertain.size())
                throw Rtl::ERangeError(Rtl::Messages::RangeError);
            output->AddData(calls[at], cps[at], states[at], uncertain[at], p, true, error);
            continue;
        }
        if (error.empty() && k > static_cast<std::int32_t>(calls.size()))
            error = "Sample index (" + std::to_string(k) + ") for Position " + std::to_string(p) +
                    " is greater than the size of the Call array (" + std::to_string(calls.size()) + ").";
        // The entry for a position without a call: negative, crossing point 0 and no state. The
        // second false marks it as without data, so the 0 is not to be taken for a measured value.
        output->AddData(pdcNegative, 0, cpsNone, false, p, false, error);
    }
    return made;
}

namespace {
const Rtl::TClassRegistrar RegisterInput(TCyclingInput::StaticClass());
const Rtl::TClassRegistrar RegisterResults(TDetectorResults::StaticClass());
const Rtl::TClassRegistrar RegisterOutput(TDetectorOutput::StaticClass());
// DetectorOutput asks the manager for this very alias, so the two strings must change together.
const Rtl::TClassAliasRegistrar DetectorAlias(TDetectorCalculator::StaticClass(), "DetectorCalc");
const Rtl::TClassAliasRegistrar CrossingPointAlias(T2ndDerivCalculator::StaticClass(), "2ndDerivCalc");
const TModelClassIdsRegistrar QuantCalculatorClassIds({
    {"CyclingInput", "Cycling Input", "Other", &TCyclingInput::StaticClass()},
    {"DetectorOutput", "Detector Output", "Other", &TDetectorOutput::StaticClass()},
    {"DetectorResults", "Detector Results", "Other", &TDetectorResults::StaticClass()},
    // The stored detector results name their calculator by its class: an experiment loads them back through it.
    {"TDetectorCalculator", "Detector Calculator", "Other", &TDetectorCalculator::StaticClass()},
});
} // namespace

} // namespace AbsQuantModel
