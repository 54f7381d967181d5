/*
 * Caches calculation results by the input that produced them, so a calculator computes only when
 * no stored input can serve a new one. The calculator marks an input as used, has it copy its
 * compare data, searches the store with that data, and then either reuses the results found or
 * calculates and adds new ones. Input subclasses extend readiness, comparison and streaming by
 * calling their parent first. Inputs and results are streamed with the calculator, and entries
 * written under another version are either left unread or kept and marked old.
 */
#include "model/samples/impCalculator.h"

#include "model/samples/impKORALDynamicDLL.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

using namespace BaseRuntime;

namespace BaseModel {

namespace {

// Callers rely on this never returning: they use the checked value straight after the call without
// an else branch, and GetDataVersion has no return statement at all.
[[noreturn]] void RaiseCalcError(std::int32_t no, const std::string& format, TNelkoFormatArgs args,
                                  const std::string& userMessage = {}) {
    throw ECalcException(NelkoFmt, format, args, no, NelkoES_Warning, userMessage);
}

// The count goes first because ReadPositions loops on it. Items are written as decimal text, which
// is what StrToInt parses on the way back.
void WritePositions(IQblStreamWriter* writer, const TPositions& list, const std::string& name) {
    writer->WriteStartList(static_cast<std::int32_t>(list.size()), name);
    for (std::int32_t v : list) writer->WriteListItem(std::to_string(v), "");
    writer->WriteEndList();
}

// The list under the name; the list as it was when the stream has none.
TPositions ReadPositions(IQblStreamReader* reader, const std::string& name, const TPositions& current) {
    const std::int32_t n = reader->ReadStartList(name);
    // A negative count means the stream has no such list, so the caller's value is kept. A count
    // of 0 is a stored empty list and does replace it. The early return also skips ReadEndList,
    // since no list was opened.
    if (n < 0) return current;
    TPositions list;
    for (std::int32_t i = 0; i < n; ++i) list.push_back(Rtl::StrToInt(reader->ReadListItem()));
    reader->ReadEndList();
    return list;
}

// The position of every sample of the list, in list order. (The sample list's own GetSamplePositions answers its
// indices, which are positions only for a list holding every sample from position 0: two subsets of one size would
// share their compare data and so each other's stored results.)
TPositions SamplePositionsOf(const Rtl::Intf<ISampleList>& list) {
    TPositions positions;
    Rtl::Intf<IEMList> items = Rtl::Supports<IEMList>(list);
    // A list that does not offer IEMList yields no positions, which ReadyToCalculate then reports
    // as an empty list. Null samples are skipped below, so the result can be shorter than
    // GetCount.
    if (!items) return positions;
    for (std::int32_t i = 0; i < items->GetCount(); ++i)
        if (Rtl::Intf<IEMSample> sample = list->GetSampleItems(i)) positions.push_back(sample->GetPosition());
    return positions;
}

} // namespace

// Order and duplicates count: {2, 5} and {5, 2} are different lists. Callers that want order
// ignored must sort first, as GetCompareData does for the master positions.
bool ListsSame(const TPositions& a, const TPositions& b) { return a == b; }

// Keeps the order and the duplicates of the first list. Comparing the result with b therefore
// tests that b lies within a in a's order: for a = {1, 3, 5}, b = {1, 5} gives {1, 5} and passes,
// while b = {5, 1} also gives {1, 5} and fails.
TPositions Intersection(const TPositions& a, const TPositions& b) {
    TPositions r;
    for (std::int32_t v : a)
        if (std::find(b.begin(), b.end(), v) != b.end()) r.push_back(v);
    return r;
}

// ---- TCalcInput

void TCalcInput::SetOldVersion(bool value) {
    if (value == FOldVersion) return;
    if (FOldVersion && !value) RaiseCalcError(1133, "%s.OldVersion is true, cannot set to false", {std::string(ClassName())});
    FOldVersion = value;
}

// The base copies nothing and only enforces the order: SetCalculated first, then GetCompareData.
// Overrides call it first, so they copy their compare data only once the setters guarded by
// CalcAlreadyError are locked.
void TCalcInput::GetCompareData() {
    if (!FCalculated) RaiseCalcError(1130, "Cannot call %s.GetCompareData when Calculated is false", {std::string(ClassName())});
}

// Clearing the message here matters to the overrides, which call this first and then answer
// message.empty(). Text left over from an earlier call would otherwise make a ready input look
// unready.
bool TCalcInput::ReadyToCalculate(std::string& message) {
    message.clear();
    return true;
}

// Binds the input to one calculator name. The same calculator may pass the input again, and
// readiness is checked again each time, but another name raises. The fields change only after both
// checks, so a failed call leaves the input unlocked or bound as it was.
void TCalcInput::SetCalculated(const std::string& name) {
    if (FCalculated && FCalculatorName != name)
        RaiseCalcError(1131, "Input already used by %s calculator, cannot be re-used by %s calculator", {FCalculatorName, name});
    std::string message;
    if (!ReadyToCalculate(message))
        RaiseCalcError(1132, "Cannot Set %s to a Calculated state:  %s", {std::string(ClassName()), message},
              "Not ready to calculate");
    FCalculated = true;
    FCalculatorName = name;
    DoSetCalculated();
}

// Called at the top of the setters that must not change a used input. Stored results are found by
// comparing these values, so altering them after a calculation would make an entry answer for data
// it was not computed from.
void TCalcInput::CalcAlreadyError(const std::string& property) {
    if (FCalculated)
        RaiseCalcError(1129, "Cannot set %s, the %s has already been used in a calculation",
              {"\"" + property + "\"", std::string(ClassName())});
}

// Compares through interfaces, so it also works for an input that is not a TCalcInput.
// SameComputation makes the same comparison on the fields directly; a value added to one has to be
// added to the other, or EquivalentTo would depend on the path taken.
bool TCalcInput::InputSame(ICalcInput* input) {
    Rtl::Intf<ICalcInputImpl> n = Rtl::Supports<ICalcInputImpl>(input);
    return n && n->GetCalculated() == FCalculated && n->GetCalculatorName() == FCalculatorName &&
           n->GetOldVersion() == FOldVersion;
}

bool TCalcInput::SameComputation(TCalcInput& o) {
    return o.FCalculated == FCalculated && o.FCalculatorName == FCalculatorName && o.FOldVersion == FOldVersion;
}

// Objects of this class family are compared field by field, others through their interfaces. A
// null argument takes neither path and gives false.
bool TCalcInput::EquivalentTo(IIntfPersistent* other) {
    Rtl::TObject* object = other ? other->GetAsObject() : nullptr;
    if (object && object->InheritsFrom(TCalcInput::StaticClass()))
        return SameComputation(static_cast<TCalcInput&>(*object));
    Rtl::Intf<ICalcInput> o = other ? Rtl::Supports<ICalcInput>(other) : nullptr;
    return o && InputSame(o.get());
}

void TCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    FCalculatorName = reader->ReadString("CalcName", FCalculatorName);
    // The default is true, unlike the other fields, which keep their present value. An input read
    // from a stream without this entry counts as used, so its guarded setters are locked.
    FCalculated = reader->ReadBoolean("Calculated", true);
    FOldVersion = reader->ReadBoolean("OldVersion", FOldVersion);
}

void TCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteString(FCalculatorName, "CalcName");
    writer->WriteBoolean(FCalculated, "Calculated");
    writer->WriteBoolean(FOldVersion, "OldVersion");
}

// ---- TSubsetCalcInput

void TSubsetCalcInput::SetMaxPossibleSamples(std::int32_t value) {
    CalcAlreadyError("MaxPossibleSamples");
    FMaxPossibleSamples = value;
}

// An input takes its subset once. Both checks come before the assignment, so a refused call leaves
// the present subset in place.
void TSubsetCalcInput::Initialize(ISampleSubset* subset) {
    if (FSubset)
        RaiseCalcError(1136, "Class %s already has a sample subset, Initialize cannot be called twice", {std::string(ClassName())});
    if (!subset) RaiseCalcError(1137, "Cannot call %s.Initialize with a nil sample subset", {std::string(ClassName())});
    FSubset = subset;
}

// Copies the positions out of the subset so that later comparisons, also those after loading, need
// no live sample lists. The master positions are sorted, which makes their comparison independent
// of list order; the sample positions keep the order of the subset.
void TSubsetCalcInput::GetCompareData() {
    TCalcInput::GetCompareData();
    FSamplePositions = SamplePositionsOf(FSubset ? FSubset->GetSampleList() : nullptr);
    FMasterSamplePositions.clear();
    if (!FSubsetOnly) {
        FMasterSamplePositions = SamplePositionsOf(FSubset ? FSubset->GetMasterList() : nullptr);
        std::sort(FMasterSamplePositions.begin(), FMasterSamplePositions.end());
    }
}

// The order of the tests matters: FSubset must be known to be set before its lists are read. Only
// the first problem found is reported.
bool TSubsetCalcInput::ReadyToCalculate(std::string& message) {
    if (!TCalcInput::ReadyToCalculate(message)) return false;
    if (!FSubset) message = "No Subset";
    else if (FMaxPossibleSamples <= 0) message = "MaxPossibleSamples is not a valid value";
    else if (SamplePositionsOf(FSubset->GetMasterList()).empty()) message = "Subset's MasterList is empty";
    else if (SamplePositionsOf(FSubset->GetSampleList()).empty()) message = "Subset's SampleList is empty";
    return message.empty();
}

// IndexOfInput asks the stored input, so the fields of this object are the stored side and the
// argument is the new input. The prefixes follow that: n for new, s for stored, then sp for sample
// and mp for master positions.
bool TSubsetCalcInput::DoCanUseOutput(ICalcInput* input) {
    if (!TCalcInput::DoCanUseOutput(input)) return false;
    Rtl::Intf<ISubsetCalcInput> subset = Rtl::Supports<ISubsetCalcInput>(input);
    Rtl::Intf<ISubsetCalcInputImpl> n = Rtl::Supports<ISubsetCalcInputImpl>(input);
    if (!subset || !n) return false;
    const TPositions nsp = n->GetSamplePositions(), nmp = n->GetMasterSamplePositions();
    const TPositions& ssp = FSamplePositions;
    const TPositions& smp = FMasterSamplePositions;
    if (n->GetSubsetOnly() == FSubsetOnly) {
        if (FSubsetOnly) return ListsSame(nsp, ssp);
        // When both sides cover the whole master list, the chosen samples play no part. Results
        // stored for samples {7, 8} of master {0..9} also serve an input with samples {1, 2} of
        // the same master.
        if (!smp.empty()) return ListsSame(nmp, smp);
        if (!nmp.empty()) return !ssp.empty() && ListsSame(Intersection(nmp, ssp), ssp);
        return ListsSame(nsp, ssp);
    }
    if (n->GetSubsetOnly()) return ListsSame(Intersection(nsp, ssp), ssp);
    // The stored input was limited to its subset and has no master positions, so each new sample
    // must be among the stored samples. With stored {1, 3, 5}, a new {1, 5} intersects to {1, 5}
    // and fits; a new {1, 4} intersects to {1} and does not.
    if (smp.empty()) return ListsSame(Intersection(ssp, nsp), nsp);
    return ListsSame(Intersection(smp, nsp), nsp);
}

bool TSubsetCalcInput::EquivalentTo(IIntfPersistent* other) {
    // Inputs of this family compare their lists in place (the duplicate walk after loading asks often).
    Rtl::TObject* object = other ? other->GetAsObject() : nullptr;
    if (object && object->InheritsFrom(TSubsetCalcInput::StaticClass())) {
        auto* o = static_cast<TSubsetCalcInput*>(object);
        // SameComputation is overridden along the class chain, so this also covers the program
        // number, acquisition time, colour compensation id and channels of the more derived
        // inputs. It runs first because it is cheap next to comparing the lists.
        if (!SameComputation(*o)) return false;
        if (o->FSubsetOnly && FSubsetOnly) return o->FSamplePositions == FSamplePositions;
        // Each side is represented by its master positions, or by its sample positions when it has
        // none. A subset-only input with samples {0, 1, 2} thus equals one whose master list is
        // {0, 1, 2}. References are used so that no list is copied.
        const TPositions& own = FMasterSamplePositions.empty() ? FSamplePositions : FMasterSamplePositions;
        return own == (o->FMasterSamplePositions.empty() ? o->FSamplePositions : o->FMasterSamplePositions);
    }
    if (!TCalcInput::EquivalentTo(other)) return false;
    Rtl::Intf<ISubsetCalcInput> s = Rtl::Supports<ISubsetCalcInput>(other);
    Rtl::Intf<ISubsetCalcInputImpl> o = Rtl::Supports<ISubsetCalcInputImpl>(other);
    if (!s || !o) return false;
    if (o->GetSubsetOnly() && FSubsetOnly) return ListsSame(o->GetSamplePositions(), FSamplePositions);
    const TPositions own = FMasterSamplePositions.empty() ? FSamplePositions : FMasterSamplePositions;
    const TPositions omp = o->GetMasterSamplePositions();
    return ListsSame(own, omp.empty() ? o->GetSamplePositions() : omp);
}

void TSubsetCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TCalcInput::LoadFromStream(reader, owner, version);
    // SubsetOnly has to be read before the lists, since it decides whether a master list follows.
    // SaveToStream leaves that list out for subset-only inputs, and clearing it here keeps
    // positions from an earlier state from surviving the load.
    FSubsetOnly = reader->ReadBoolean("SubsetOnly", FSubsetOnly);
    FSamplePositions = ReadPositions(reader, "SamplePositions", FSamplePositions);
    if (FSubsetOnly) FMasterSamplePositions.clear();
    else FMasterSamplePositions = ReadPositions(reader, "MasterPositions", FMasterSamplePositions);
}

void TSubsetCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TCalcInput::SaveToStream(writer, owner);
    writer->WriteBoolean(FSubsetOnly, "SubsetOnly");
    WritePositions(writer, FSamplePositions, "SamplePositions");
    if (!FSubsetOnly) WritePositions(writer, FMasterSamplePositions, "MasterPositions");
}

// ---- TProgramCalcInput

void TProgramCalcInput::SetProgramNo(std::int32_t value) {
    if (value == FProgramNo) return;
    CalcAlreadyError("program no");
    FProgramNo = value;
}

bool TProgramCalcInput::ReadyToCalculate(std::string& message) {
    if (!TSubsetCalcInput::ReadyToCalculate(message)) return false;
    // -1 is the one program number treated as not set; 0 and other negative numbers pass this
    // test.
    if (FProgramNo == -1) message = "No Valid Program No";
    return message.empty();
}

bool TProgramCalcInput::InputSame(ICalcInput* input) {
    if (!TSubsetCalcInput::InputSame(input)) return false;
    Rtl::Intf<IProgramCalcInput> n = Rtl::Supports<IProgramCalcInput>(input);
    return n && n->GetProgramNo() == FProgramNo;
}

// The InheritsFrom test must come before the cast: the other input may belong to the family
// without having a program number. The overrides further down follow the same pattern.
bool TProgramCalcInput::SameComputation(TCalcInput& o) {
    return TSubsetCalcInput::SameComputation(o) && o.InheritsFrom(TProgramCalcInput::StaticClass()) &&
           static_cast<TProgramCalcInput&>(o).FProgramNo == FProgramNo;
}

void TProgramCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSubsetCalcInput::LoadFromStream(reader, owner, version);
    FProgramNo = reader->ReadInteger("ProgNo", FProgramNo);
}

void TProgramCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSubsetCalcInput::SaveToStream(writer, owner);
    writer->WriteInteger(FProgramNo, "ProgNo");
}

// ---- inputs over acquisitions and channels

namespace {

// Channels count as the same filter when both wavelengths agree, whatever else differs between
// them. A null on either side gives false, even when both are null; SameChannel adds that case.
bool SameFilter(IChannel* a, IChannel* b) {
    return a && b && a->GetEmissionWL() == b->GetEmissionWL() && a->GetExcitationWL() == b->GetExcitationWL();
}

// An absent object, or one that cannot be streamed, is passed to the writer as null under its
// name, so the call is made for each reference either way.
void WriteReference(IQblStreamWriter* writer, Rtl::TObject* owner, const Rtl::Intf<Rtl::IInterface>& object,
                    const std::string& name) {
    Rtl::Intf<IQblStreamable> s = object ? Rtl::Supports<IQblStreamable>(object) : nullptr;
    writer->WriteObject(s.get(), owner, name);
}

template <class T>
Rtl::Intf<T> ReadReference(IQblStreamReader* reader, Rtl::TObject* owner, const std::string& name,
                           const Rtl::Intf<T>& current) {
    Rtl::Intf<IQblStreamable> s = reader->ReadObject(owner, name, nullptr);
    // The present value survives only when the stream yields no object. An object that was read
    // but does not support T replaces it with null.
    return s ? Rtl::Supports<T>(s) : current;
}

// Both or neither, and when both, the same filter.
bool SameChannel(IChannel* a, IChannel* b) { return (!a && !b) || SameFilter(a, b); }

// Both or neither, and when both, equivalent objects.
bool EquivalentChannel(IChannel* a, IChannel* b) {
    if (!a || !b) return !a && !b;
    Rtl::Intf<IIntfPersistent> pa = Rtl::Supports<IIntfPersistent>(a);
    Rtl::Intf<IIntfPersistent> pb = Rtl::Supports<IIntfPersistent>(b);
    return pa && pb && pa->EquivalentTo(pb.get());
}

} // namespace

// AcquireLastAcqTime is the hook through which the subclasses supply the time from their store or
// provider. The time is copied here so that acquisitions added later make a new input differ from
// the stored one.
void TBaseAcqCalcInput::GetCompareData() {
    TProgramCalcInput::GetCompareData();
    FLastAcqTime = AcquireLastAcqTime();
}

bool TBaseAcqCalcInput::InputSame(ICalcInput* input) {
    if (!TProgramCalcInput::InputSame(input)) return false;
    Rtl::Intf<IAcqCalcInputImpl> n = Rtl::Supports<IAcqCalcInputImpl>(input);
    // A time of 0 on this side means there is none to compare and accepts whatever the other side
    // has. The test is one-sided: 0 here matches 500 there, but 500 here does not match 0 there.
    // SameComputation follows the same rule.
    return n && (FLastAcqTime == 0 || n->GetLastAcqTime() == FLastAcqTime);
}

bool TBaseAcqCalcInput::SameComputation(TCalcInput& o) {
    if (!TProgramCalcInput::SameComputation(o) || !o.InheritsFrom(TBaseAcqCalcInput::StaticClass())) return false;
    return FLastAcqTime == 0 || static_cast<TBaseAcqCalcInput&>(o).FLastAcqTime == FLastAcqTime;
}

void TBaseAcqCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramCalcInput::LoadFromStream(reader, owner, version);
    // The unsigned time travels through the stream as a signed integer with the same bits. A time
    // of 3000000000 is written as -1294967296 and becomes 3000000000 again here, so both casts
    // must stay in step.
    FLastAcqTime = static_cast<std::uint32_t>(reader->ReadInteger("LastAcqTime", static_cast<std::int32_t>(FLastAcqTime)));
}

void TBaseAcqCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TProgramCalcInput::SaveToStream(writer, owner);
    writer->WriteInteger(static_cast<std::int32_t>(FLastAcqTime), "LastAcqTime");
}

void TAcqStoreCalcInput::StartReading() {
    TBaseAcqCalcInput::StartReading();
    if (FStore) FStore->StartReading();
}

void TAcqStoreCalcInput::StopReading() {
    TBaseAcqCalcInput::StopReading();
    if (FStore) FStore->StopReading();
}

void TAcqStoreCalcInput::Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset) {
    // The parent call raises on a second Initialize or a nil subset, so the store is assigned only
    // once the subset has been accepted.
    TBaseAcqCalcInput::Initialize(subset);
    FStore = store;
}

bool TAcqStoreCalcInput::ReadyToCalculate(std::string& message) {
    if (!TBaseAcqCalcInput::ReadyToCalculate(message)) return false;
    // A missing store is reported here, before GetCompareData runs, so the 0 that
    // AcquireLastAcqTime gives without a store is not reached through a normal calculation.
    if (!FStore) message = "No Acquisition Store";
    return message.empty();
}

bool TAcqStoreCalcInput::InputSame(ICalcInput* input) {
    return TBaseAcqCalcInput::InputSame(input) && Rtl::Supports<IAcqStoreCalcInput>(input);
}

bool TAcqStoreCalcInput::SameComputation(TCalcInput& o) {
    return TBaseAcqCalcInput::SameComputation(o) && o.InheritsFrom(TAcqStoreCalcInput::StaticClass());
}

std::uint32_t TAcqStoreCalcInput::AcquireLastAcqTime() {
    if (!FStore) return 0;
    // Only the writable store knows its acquisitions' times.
    Rtl::Intf<IAcquisitionStore> store = Rtl::Supports<IAcquisitionStore>(FStore);
    if (!store) RaiseCalcError(1122, "Input to %s.Calculate does not support the %s interface", {std::string(ClassName()), "IAcquisitionStore"});
    return store->GetLastAcqTime();
}

void TAcqProvCalcInput::StartReading() {
    if (FProvider) FProvider->StartReading();
}

void TAcqProvCalcInput::StopReading() {
    if (FProvider) FProvider->StopReading();
}

void TAcqProvCalcInput::Initialize(IAcquisitionProvider* provider, ISampleSubset* subset) {
    if (FProvider)
        RaiseCalcError(1120, "Class %s already has an acquisition provider, Initialize cannot be called twice",
              {std::string(ClassName())});
    Rtl::Assert(provider != nullptr, "Cannot call " + std::string(ClassName()) + ".Initialize with a nil acquisition provider",
                "impCalculator");
    // The provider is assigned last. If the parent refuses the subset, FProvider is still null and
    // the call can be repeated without running into the error for a second Initialize.
    TBaseAcqCalcInput::Initialize(subset);
    FProvider = provider;
}

// Takes the id of the provider's colour compensation at the time of the calculation, or an empty
// string when it has none. Inputs with different ids do not compare equal, so changing the
// compensation leads to a new calculation.
void TAcqProvCalcInput::GetCompareData() {
    TBaseAcqCalcInput::GetCompareData();
    Rtl::Intf<IColorCompensation> cc = FProvider ? FProvider->GetCC() : nullptr;
    FCCID = cc ? cc->GetId() : std::string();
}

bool TAcqProvCalcInput::ReadyToCalculate(std::string& message) {
    if (!TBaseAcqCalcInput::ReadyToCalculate(message)) return false;
    if (!FProvider) message = "No acquisition provider";
    return message.empty();
}

bool TAcqProvCalcInput::InputSame(ICalcInput* input) {
    if (!TBaseAcqCalcInput::InputSame(input)) return false;
    Rtl::Intf<IAcqProvCalcInputImpl> n = Rtl::Supports<IAcqProvCalcInputImpl>(input);
    return n && n->GetCCID() == FCCID;
}

bool TAcqProvCalcInput::SameComputation(TCalcInput& o) {
    return TBaseAcqCalcInput::SameComputation(o) && o.InheritsFrom(TAcqProvCalcInput::StaticClass()) &&
           static_cast<TAcqProvCalcInput&>(o).FCCID == FCCID;
}

std::uint32_t TAcqProvCalcInput::AcquireLastAcqTime() { return FProvider ? FProvider->GetLastAcqTime() : 0; }

void TAcqProvCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseAcqCalcInput::LoadFromStream(reader, owner, version);
    FCCID = reader->ReadString("CCId", "");
}

void TAcqProvCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseAcqCalcInput::SaveToStream(writer, owner);
    writer->WriteString(FCCID, "CCId");
}

// A null channel removes the denominator. Both setters test against the other channel, so
// numerator and denominator can be set in either order; while the other one is still null,
// SameFilter gives false and the test passes.
void TChannelCalcInput::SetDenominator(IChannel* channel) {
    CalcAlreadyError("Denominator");
    if (channel && SameFilter(channel, FNumerator.get()))
        RaiseCalcError(1126, "Denominator cannot be the same as the numerator", {});
    FDenominator = channel;
}

void TChannelCalcInput::SetDetectionFormat(IDetectionFormat* format) {
    CalcAlreadyError("DetectionFormat");
    FFormat = format;
}

void TChannelCalcInput::SetNumerator(IChannel* channel) {
    CalcAlreadyError("Numerator");
    if (!channel) RaiseCalcError(1128, "Numerator cannot be nil", {});
    if (SameFilter(channel, FDenominator.get())) RaiseCalcError(1127, "Numerator cannot be the same as the denominator", {});
    FNumerator = channel;
}

bool TChannelCalcInput::ReadyToCalculate(std::string& message) {
    if (!TAcqProvCalcInput::ReadyToCalculate(message)) return false;
    // Both channels must be active in the detection format; one that is listed but not active
    // counts as missing. The denominator is optional and is checked only when set. The else chain
    // keeps the first problem and ensures the format and numerator exist before they are looked
    // up.
    Rtl::Intf<IChannelList> channels = FFormat ? Rtl::Supports<IChannelList>(FFormat) : nullptr;
    if (!FFormat) message = "Detection Format required";
    else if (!FNumerator) message = "Numerator required";
    else if (!channels || channels->ActiveIndexOf(FNumerator.get()) < 0) message = "Numerator is not in the Detection Format";
    else if (FDenominator && channels->ActiveIndexOf(FDenominator.get()) < 0)
        message = "Denominator is not in the Detection Format";
    return message.empty();
}

bool TChannelCalcInput::InputSame(ICalcInput* input) {
    if (!TAcqProvCalcInput::InputSame(input)) return false;
    Rtl::Intf<IChannelCalcInput> n = Rtl::Supports<IChannelCalcInput>(input);
    return n && SameChannel(n->GetNumerator().get(), FNumerator.get()) &&
           SameChannel(n->GetDenominator().get(), FDenominator.get());
}

// Compares the channels by filter wavelengths only. The detection format is not part of the
// comparison, so inputs that differ in nothing else count as the same computation.
bool TChannelCalcInput::SameComputation(TCalcInput& o) {
    if (!TAcqProvCalcInput::SameComputation(o) || !o.InheritsFrom(TChannelCalcInput::StaticClass())) return false;
    auto& other = static_cast<TChannelCalcInput&>(o);
    return SameChannel(other.FNumerator.get(), FNumerator.get()) && SameChannel(other.FDenominator.get(), FDenominator.get());
}

void TChannelCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAcqProvCalcInput::LoadFromStream(reader, owner, version);
    FNumerator = ReadReference(reader, this, "Numerator", FNumerator);
    FDenominator = ReadReference(reader, this, "Denominator", FDenominator);
    FFormat = ReadReference(reader, this, "DetFormat", FFormat);
}

void TChannelCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAcqProvCalcInput::SaveToStream(writer, owner);
    WriteReference(writer, this, FNumerator, "Numerator");
    WriteReference(writer, this, FDenominator, "Denominator");
    WriteReference(writer, this, FFormat, "DetFormat");
}

// Here the id is supplied by the caller and locked after use, whereas TAcqProvCalcInput reads it
// from its provider in GetCompareData.
void TProgramChannelCalcInput::SetCCID(const std::string& value) {
    CalcAlreadyError("CCID");
    FCCID = value;
}

void TProgramChannelCalcInput::SetDenominator(IChannel* channel) {
    CalcAlreadyError("Denominator");
    FDenominator = channel;
}

void TProgramChannelCalcInput::SetNumerator(IChannel* channel) {
    CalcAlreadyError("Numerator");
    FNumerator = channel;
}

bool TProgramChannelCalcInput::ReadyToCalculate(std::string& message) {
    if (!TProgramCalcInput::ReadyToCalculate(message)) return false;
    if (!FNumerator) message = "Numerator required";
    return message.empty();
}

bool TProgramChannelCalcInput::InputSame(ICalcInput* input) {
    if (!TProgramCalcInput::InputSame(input)) return false;
    Rtl::Intf<IProgramChannelCalcInput> n = Rtl::Supports<IProgramChannelCalcInput>(input);
    if (!n || n->GetCCID() != FCCID) return false;
    // A new denominator must match the stored one; a stored input without one does not match.
    Rtl::Intf<IChannel> nd = n->GetDenominator();
    return EquivalentChannel(n->GetNumerator().get(), FNumerator.get()) &&
           (!nd || EquivalentChannel(nd.get(), FDenominator.get()));
}

// Channels are compared with EquivalentTo rather than by wavelengths. The denominator test is
// one-sided: when the other input has none, this one matches with or without a denominator.
bool TProgramChannelCalcInput::SameComputation(TCalcInput& o) {
    if (!TProgramCalcInput::SameComputation(o) || !o.InheritsFrom(TProgramChannelCalcInput::StaticClass())) return false;
    auto& n = static_cast<TProgramChannelCalcInput&>(o);
    return n.FCCID == FCCID && EquivalentChannel(n.FNumerator.get(), FNumerator.get()) &&
           (!n.FDenominator || EquivalentChannel(n.FDenominator.get(), FDenominator.get()));
}

void TProgramChannelCalcInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TProgramCalcInput::LoadFromStream(reader, owner, version);
    FCCID = reader->ReadString("CCId", "");
    FNumerator = ReadReference(reader, this, "Numerator", FNumerator);
    FDenominator = ReadReference(reader, this, "Denominator", FDenominator);
}

void TProgramChannelCalcInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TProgramCalcInput::SaveToStream(writer, owner);
    writer->WriteString(FCCID, "CCId");
    WriteReference(writer, this, FNumerator, "Numerator");
    WriteReference(writer, this, FDenominator, "Denominator");
}

// ---- results and outputs

void TCalcResults::SetOldVersion(bool value) {
    if (value == FOldVersion) return;
    if (FOldVersion && !value)
        RaiseCalcError(1139, "%s.OldVersion is true, cannot change it to false", {std::string(ClassName())});
    FOldVersion = value;
}

void TCalcResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    FOldVersion = reader->ReadBoolean("OldVersion", FOldVersion);
}

void TCalcResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteBoolean(FOldVersion, "OldVersion");
}

// Positions and messages are parallel lists: message i belongs to position i. The sizes are
// compared before either list is assigned, so a refused call keeps the previous pair intact.
void TSampleErrorResults::SetErrorInfo(const TPositions& positions, const std::vector<std::string>& messages) {
    if (positions.size() != messages.size())
        RaiseCalcError(1138, "%s.SetErrorInfo:  Must have the same number of ErrorPositions and ErrorMessages",
              {std::string(ClassName())});
    FErrors = messages;
    FErrorPositions = positions;
}

void TSampleErrorResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TCalcResults::LoadFromStream(reader, owner, version);
    FErrorPositions = ReadPositions(reader, "ErrorPos", FErrorPositions);
    const std::int32_t n = reader->ReadStartList("Error");
    // As in ReadPositions, a missing list leaves the messages as they are, while a stored empty
    // one clears them.
    if (n >= 0) {
        FErrors.clear();
        for (std::int32_t i = 0; i < n; ++i) FErrors.push_back(reader->ReadListItem());
        reader->ReadEndList();
    }
}

void TSampleErrorResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TCalcResults::SaveToStream(writer, owner);
    WritePositions(writer, FErrorPositions, "ErrorPos");
    writer->WriteStartList(static_cast<std::int32_t>(FErrors.size()), "Error");
    for (const std::string& e : FErrors) writer->WriteListItem(e, "");
    writer->WriteEndList();
}

void TSampleResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleErrorResults::LoadFromStream(reader, owner, version);
    FPositions = ReadPositions(reader, "Positions", FPositions);
}

void TSampleResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleErrorResults::SaveToStream(writer, owner);
    WritePositions(writer, FPositions, "Positions");
}

void TBaseOutputData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    FHasData = reader->ReadBoolean("HasData", FHasData);
    // The key is plural although the value is a single integer. SaveToStream uses the same key,
    // and changing either one alone would leave stored positions unread.
    FPosition = reader->ReadInteger("Positions", FPosition);
    FError = reader->ReadString("Error", FError);
}

void TBaseOutputData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteBoolean(FHasData, "HasData");
    writer->WriteInteger(FPosition, "Positions");
    writer->WriteString(FError, "Error");
}

// Uses at(), so an index outside the list throws instead of reading past the end.
Rtl::Intf<IBaseOutputData> TListOutput::GetItems(std::int32_t index) { return FItems.at(index); }

void TListOutput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TCalcOutput::LoadFromStream(reader, owner, version);
    const std::int32_t n = reader->ReadStartList("OutputData");
    // Without a stored list the present items stay; otherwise they are replaced, not appended to.
    if (n < 0) return;
    FItems.clear();
    for (std::int32_t i = 0; i < n; ++i)
        FItems.push_back(Rtl::As<IBaseOutputData>(reader->ReadObject(this, "item", nullptr)));
    reader->ReadEndList();
}

void TListOutput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TCalcOutput::SaveToStream(writer, owner);
    writer->WriteStartList(GetCount(), "OutputData");
    for (auto& item : FItems) writer->WriteObject(Rtl::As<IQblStreamable>(item).get(), this, "item");
    writer->WriteEndList();
}

// ---- TCalculationStore

std::int32_t TCalculationStore::IndexOfInput(ICalcInput* input) {
    for (std::size_t i = 0; i < FInputs.size(); ++i)
        if (Rtl::As<ICalcInputImpl>(FInputs[i])->CanUseOutput(input)) return static_cast<std::int32_t>(i);
    return -1;
}

// Inputs and results are parallel lists, so the index found for the input also selects its
// results. On a miss the results are set to null, which keeps a caller from using a value left
// from before.
bool TCalculationStore::HasCalculation(ICalcInput* input, Rtl::Intf<ICalcResults>& results) {
    const std::int32_t i = IndexOfInput(input);
    results = i >= 0 ? FCalculated[static_cast<std::size_t>(i)] : nullptr;
    return i >= 0;
}

// Refuses an input that an existing entry could already serve, not just an identical one. Append
// makes no such check, so callers of Append must know that the entry is new.
void TCalculationStore::AddCalculation(ICalcInput* input, ICalcResults* results) {
    if (IndexOfInput(input) != -1) RaiseCalcError(1134, "Input already exists in calculated data", {});
    Append(input, results);
}

void TCalculationStore::Append(ICalcInput* input, ICalcResults* results) {
    FInputs.emplace_back(input);
    FCalculated.emplace_back(results);
}

// Both lists must lose the same index, or each later input would be paired with the wrong results.
// Later entries move down by one, which is why the callers here loop from the end.
void TCalculationStore::Delete(std::int32_t index) {
    FInputs.erase(FInputs.begin() + index);
    FCalculated.erase(FCalculated.begin() + index);
}

// Inputs and results are marked together. The change is final, as both setters refuse to go back
// to false.
void TCalculationStore::MakeOldVersion() {
    for (auto& input : FInputs) Rtl::As<ICalcInputImpl>(input)->SetOldVersion(true);
    for (auto& results : FCalculated) results->SetOldVersion(true);
}

void TCalculationStore::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    writer->WriteStartList(GetDataCount(), "Input");
    for (auto& input : FInputs) writer->WriteObject(Rtl::As<IQblStreamable>(input).get(), this, "item");
    writer->WriteEndList();
    writer->WriteStartList(GetDataCount(), "Output");
    for (auto& results : FCalculated) writer->WriteObject(Rtl::As<IQblStreamable>(results).get(), this, "item");
    writer->WriteEndList();
}

void TCalculationStore::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    // Both lists are read into locals and moved into place only after their sizes agree, so an
    // exception on the way leaves the store as it was. A list missing from the stream counts as
    // empty: when both are missing, the store ends up empty rather than unchanged.
    std::vector<Rtl::Intf<ICalcInput>> inputs;
    std::vector<Rtl::Intf<ICalcResults>> calculated;
    const std::int32_t n = reader->ReadStartList("Input");
    for (std::int32_t i = 0; i < n; ++i) inputs.push_back(Rtl::As<ICalcInput>(reader->ReadObject(this, "item", nullptr)));
    if (n >= 0) reader->ReadEndList();
    const std::int32_t m = reader->ReadStartList("Output");
    for (std::int32_t i = 0; i < m; ++i)
        calculated.push_back(Rtl::As<ICalcResults>(reader->ReadObject(this, "item", nullptr)));
    if (m >= 0) reader->ReadEndList();
    if (inputs.size() != calculated.size())
        throw ECalcException("The stored calculations hold " + std::to_string(inputs.size()) + " inputs and " +
                                 std::to_string(calculated.size()) + " results",
                             1000, NelkoES_Warning);
    FInputs = std::move(inputs);
    FCalculated = std::move(calculated);
}

// ---- TCalculator

void TCalculator::Constructed() {
    TVodRoot::Constructed();
    FStoreObject = Rtl::New<TCalculationStore>();
    // Two handles to one object: FStore is the interface used for searching and adding,
    // FStoreObject the class pointer used for index access, deletion and streaming.
    FStore = Rtl::Intf<ICalculationStore>(static_cast<ICalculationStore*>(FStoreObject));
    FGuard = Rtl::NewOwned<Core::TCriticalSection>();
}

// Placeholder that raises; a calculator whose results are stored must supply its own version,
// since SaveToStream and LoadFromStream both ask for it.
std::string TCalculator::GetDataVersion() {
    RaiseCalcError(1121, "%s must override the DataVersion class function", {std::string(ClassName())});
}

void TCalculator::InvalidInput(const std::string& interfaceName) {
    RaiseCalcError(1122, "Input to %s.Calculate does not support the %s interface", {std::string(ClassName()), interfaceName});
}

void TCalculator::InvalidResults(const std::string& interfaceName) {
    RaiseCalcError(1123, "Internal storage used by %s.Calculate does not support the %s interface",
          {std::string(ClassName()), interfaceName});
}

Rtl::Intf<ICalculationStoreDataAccess> TCalculator::GetData() {
    return Rtl::Intf<ICalculationStoreDataAccess>(static_cast<ICalculationStoreDataAccess*>(FStoreObject));
}

Rtl::Intf<ICalcOutput> TCalculator::Calculate(ICalcInput* input) {
    // Before the guard: the manager waits here for a pre-calculation that itself needs the guard.
    if (FOnBeforeCalculate) FOnBeforeCalculate(this, input);
    // The guard also covers CreateOutput. The calculator keeps the state of the current call in
    // its fields, such as the subset positions, and another thread entering earlier could replace
    // them before the output is made.
    FGuard->Enter();
    try {
        Rtl::Intf<ICalcResults> results;
        DoCalculatePrim(input, results);
        Rtl::Intf<ICalcOutput> output = CreateOutput(results.get());
        FGuard->Leave();
        return output;
    } catch (...) {
        FGuard->Leave();
        throw;
    }
}

// Gives out the stored results themselves instead of an output, and does not call
// FOnBeforeCalculate. The results are settled while the guard is held, but the caller uses them
// after it is released.
void TCalculator::CalculatePrim(ICalcInput* input, Rtl::Intf<ICalcResults>& results) {
    FGuard->Enter();
    try {
        DoCalculatePrim(input, results);
    } catch (...) {
        FGuard->Leave();
        throw;
    }
    FGuard->Leave();
}

// Expects the guard to be held by the caller. The order is fixed: SetCalculated locks the input,
// GetCompareData needs that lock, and the search needs the compare data.
void TCalculator::DoCalculatePrim(ICalcInput* input, Rtl::Intf<ICalcResults>& results) {
    input->StartReading();
    bool found = false;
    try {
        Rtl::Intf<ICalcInputImpl> impl = Rtl::As<ICalcInputImpl>(Rtl::Intf<ICalcInput>(input));
        if (impl->GetOldVersion())
            throw Rtl::EAssertionFailed("Cannot call " + std::string(ClassName()) +
                                        ".Calculated with an OldVersion CalcInput");
        impl->SetCalculated(RegistrationName());
        impl->GetCompareData();
        found = FindResults(input, results);
        // On a hit the calculator only refreshes its state for this input. On a miss
        // BeforeCalculate must take over what the calculation needs while reading is still open.
        if (found) DoAlreadyCalculated(input, results.get());
        else BeforeCalculate(input);
    } catch (...) {
        input->StopReading();
        throw;
    }
    // Reading ends before the calculation starts, so the input is not held during a long
    // computation. The catch block above closes it on failure, which keeps each successful
    // StartReading paired with a StopReading.
    input->StopReading();
    if (!found) {
        DoCalculate(results);
        // Reached only when DoCalculate returns normally, so a failed calculation leaves no entry
        // behind. The search above found no match, and the guard has been held since, so
        // AddCalculation normally meets no duplicate.
        AddResults(input, results.get());
        AfterCalculate();
    }
}

bool TCalculator::FindResults(ICalcInput* input, Rtl::Intf<ICalcResults>& results) {
    results = nullptr;
    if (GetSaveState() == cssNone) return false;
    // Runs before the search because it adjusts the input: TSubsetCalculator sets SubsetOnly here,
    // and that flag selects which position lists are compared.
    BeforeFindResults(input);
    return FStore->HasCalculation(input, results);
}

// Only searches and never calculates; null means nothing was found. Save states other than
// cssCacheStoreOld give null at once and leave the input untouched.
Rtl::Intf<ICalcOutput> TCalculator::FindOutput(ICalcInput* input) {
    if (GetSaveState() != cssCacheStoreOld) return nullptr;
    Rtl::Intf<ICalcInputImpl> impl = Rtl::As<ICalcInputImpl>(Rtl::Intf<ICalcInput>(input));
    impl->SetCalculated(RegistrationName());
    impl->GetCompareData();
    Rtl::Intf<ICalcResults> results;
    if (FindResults(input, results)) {
        DoAlreadyCalculated(input, results.get());
        return CreateOutput(results.get());
    }
    if (!impl->GetOldVersion()) {
        // The second search is for entries kept from an earlier version, since InputSame requires
        // equal OldVersion flags. The mark stays on the input whether or not something is found,
        // so it cannot be passed to Calculate afterwards; a new input is needed for that.
        impl->SetOldVersion(true);
        if (FindResults(input, results)) {
            DoAlreadyCalculated(input, results.get());
            return CreateOutput(results.get());
        }
    }
    return nullptr;
}

void TCalculator::UseStoredOutput(ICalcInput* input) {
    if (!IsStoredSaveState(GetSaveState()))
        RaiseCalcError(1125, "Cannot call %s.UseStoredOutput, Calculator does not store data", {std::string(ClassName())});
    Rtl::Intf<ICalcResults> results;
    // The input is not prepared here, so it must already carry its compare data, for instance from
    // Calculate. Finding nothing is an error. The use count raised below keeps an old entry from
    // being removed by LoadCompleted.
    if (!FindResults(input, results)) RaiseCalcError(1124, "Internal error calling %s.UseStoredOutput", {std::string(ClassName())});
    results->IncrementUseCount();
}

bool TCalculator::IsOldData(ICalcInput* input) { return Rtl::As<ICalcInputImpl>(Rtl::Intf<ICalcInput>(input))->GetOldVersion(); }

// Drops old entries that nobody has claimed through the use count; current entries stay even when
// unused. It must therefore run after the users of stored results have registered, or their old
// entries would be lost.
void TCalculator::LoadCompleted() {
    if (!IsStoredSaveState(GetSaveState())) return;
    for (std::int32_t i = FStoreObject->GetDataCount() - 1; i >= 0; --i)
        if (FStoreObject->GetCalculated(i)->GetUseCount() <= 0 && IsOldData(FStoreObject->GetInput(i).get()))
            FStoreObject->Delete(i);
}

void TCalculator::AddResults(ICalcInput* input, ICalcResults* results) {
    if (GetSaveState() != cssNone) FStore->AddCalculation(input, results);
}

void TCalculator::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TVodRoot::SaveToStream(writer, owner);
    if (!IsStoredSaveState(GetSaveState())) return;
    writer->WriteString(GetDataVersion(), "CalcVersion"); // a missing library reaches the caller of the save
    writer->WriteObject(static_cast<IQblStreamable*>(FStoreObject), this, "CalcData");
}

void TCalculator::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::LoadFromStream(reader, owner, version);
    if (!IsStoredSaveState(GetSaveState())) return;
    const std::string stored = reader->ReadString("CalcVersion", "");
    std::string current;
    try {
        current = GetDataVersion();
    } catch (const EMatLabException&) {
        current = stored; // the library cannot be loaded: the stored version stands in
    } catch (const EMatLabExpModel&) {
        current = stored;
    }
    // Three things must hold: a version was stored, it equals the present one, and the class
    // version matches. The test for empty matters when the library is missing, because current was
    // then copied from stored and would equal it even if both are empty.
    const bool isCurrent = !stored.empty() && stored == current && version == GetClassVersion();
    // With stored "2" and current "3", a cssCacheStore calculator returns without reading its
    // data. The other stored states read it and mark each entry old, so that it is not taken for a
    // current result.
    if (!isCurrent && GetSaveState() == cssCacheStore) return;
    reader->ReadObject(static_cast<IQblStreamable*>(FStoreObject), this, "CalcData");
    if (!isCurrent) FStore->MakeOldVersion();
}

void TCalculator::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TVodRoot::AfterLoad(reader, owner, version);
    // Runs from the end because Delete moves later entries down. Removing entry 1 of 3 leaves
    // entry 0 in place as the next one to check; counting upwards would skip the entry that moved
    // into slot 1.
    for (std::int32_t i = FStoreObject->GetDataCount() - 1; i >= 0; --i) {
        bool ok = true;
        VerifyStreamedData(FStoreObject->GetInput(i).get(), FStoreObject->GetCalculated(i).get(), ok);
        if (!ok) FStoreObject->Delete(i);
    }
}

// ---- TSubsetCalculator, TProgramCalculator

Rtl::Intf<ICalcInput> TSubsetCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TProgramCalcInput>()));
}

void TSubsetCalculator::SetUpSubsetPositions(ISubsetCalcInput* input) {
    FSubsetPositions.clear();
    if (Rtl::Intf<ISampleSubset> subset = input->GetSampleSubset())
        FSubsetPositions = SamplePositionsOf(subset->GetSampleList());
}

// Copies what the calculation needs into fields, because DoCalculate receives only the results and
// runs after reading has stopped. Samples recorded by the previous call are cleared first.
void TSubsetCalculator::BeforeCalculate(ICalcInput* input) {
    TCalculator::BeforeCalculate(input);
    FSamplesWithData.clear();
    Rtl::Intf<ISubsetCalcInput> subset = Rtl::Supports<ISubsetCalcInput>(input);
    if (!subset) InvalidInput("ISubsetCalcInput");
    SetUpSubsetPositions(subset.get());
    FMaxPossibleSamples = subset->GetMaxPossibleSamples();
}

void TSubsetCalculator::BeforeFindResults(ICalcInput* input) {
    TCalculator::BeforeFindResults(input);
    Rtl::Intf<ISubsetCalcInputImpl> impl = Rtl::Supports<ISubsetCalcInputImpl>(input);
    if (!impl) InvalidInput("ISubsetCalcInputImpl");
    impl->SetSubsetOnly(UseSubset());
}

// BeforeCalculate is skipped when stored results are found, so the positions are set here. Without
// this the fields would still describe the subset of the previous call, while the results found
// may cover more samples than this input asks for.
void TSubsetCalculator::DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {
    TCalculator::DoAlreadyCalculated(input, results);
    Rtl::Intf<ISubsetCalcInput> subset = Rtl::Supports<ISubsetCalcInput>(input);
    if (!subset) InvalidInput("ISubsetCalcInput");
    SetUpSubsetPositions(subset.get());
}

void TSubsetCalculator::VerifyStreamedData(ICalcInput* input, ICalcResults* results, bool& ok) {
    TCalculator::VerifyStreamedData(input, results, ok);
    Rtl::Intf<ISubsetCalcInputImpl> impl = Rtl::Supports<ISubsetCalcInputImpl>(input);
    if (!impl) {
        ok = false;
        return;
    }
    if (impl->GetSubsetOnly()) {
        // Subset-only entries need just some positions to be compared by; the results are not
        // examined.
        ok = !impl->GetMasterSamplePositions().empty() || !impl->GetSamplePositions().empty();
        return;
    }
    Rtl::Intf<ISampleResults> sample = Rtl::Supports<ISampleResults>(results);
    if (!sample) {
        ok = false;
        return;
    }
    const std::size_t positions = sample->GetPositions().size();
    // The results must hold as many positions as the master list, or at least as many as the
    // subset. With 10 masters and 3 samples, results for 10 or 5 positions are kept and results
    // for 2 are dropped.
    ok = impl->GetMasterSamplePositions().size() == positions || positions >= impl->GetSamplePositions().size();
}

// Replaces the list rather than extending it, so one call has to pass all positions.
void TSubsetCalculator::AddSamplesWithData(const std::vector<std::uint32_t>& positions) {
    FSamplesWithData.clear();
    for (std::uint32_t p : positions) {
        // Positions are kept as signed integers. 2147483647 still fits; 2147483648 would turn
        // negative in the cast below and raises a range error instead.
        if (p > static_cast<std::uint32_t>(INT32_MAX)) throw Rtl::ERangeError(Rtl::Messages::RangeError);
        FSamplesWithData.push_back(static_cast<std::int32_t>(p));
    }
}

void TProgramCalculator::BeforeCalculate(ICalcInput* input) {
    TSubsetCalculator::BeforeCalculate(input);
    Rtl::Intf<IProgramCalcInput> program = Rtl::Supports<IProgramCalcInput>(input);
    if (!program) InvalidInput("IProgramCalcInput");
    FProgramNo = program->GetProgramNo();
}

Rtl::Intf<ICalcInput> TChannelCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(Rtl::New<TChannelCalcInput>()));
}

// Turns the channels into indices by wavelength, so a channel object that is not the format's own
// instance still finds its place. Without a denominator the index is -1, the same value as for one
// that matches nothing.
void TChannelCalculator::BeforeCalculate(ICalcInput* input) {
    TProgramCalculator::BeforeCalculate(input);
    Rtl::Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input);
    if (!channel) InvalidInput("IChannelCalcInput");
    Rtl::Intf<IDetectionFormat> format = channel->GetDetectionFormat();
    Rtl::Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    // Indices among the format's active channels (-1: none matches).
    const auto index = [&](const Rtl::Intf<IChannel>& c) {
        return c && channels ? channels->ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL()) : -1;
    };
    FNumeratorIndex = index(channel->GetNumerator());
    FDenominatorIndex = index(channel->GetDenominator());
}

Rtl::Intf<ICalculator> CreateCalculator(const std::string& name) {
    Rtl::TClass cls = Rtl::GetClass(name);
    if (!cls) RaiseCalcError(1090, "No %s calculator has been registered", {name});
    Rtl::TObject* made = cls->Create();
    Rtl::Intf<ICalculator> calculator = made->GetInterface<ICalculator>();
    if (!calculator) {
        // The object offers no ICalculator, so no interface reference has taken it over and it
        // must be freed by hand before the error is raised. The caller sees the same error as for
        // an unknown name.
        made->Free();
        RaiseCalcError(1090, "No %s calculator has been registered", {name});
    }
    return calculator;
}

namespace {
// These objects register the classes as a side effect of their construction during static
// initialization; the array itself is not read. A class that is to be looked up by name, as
// CreateCalculator does with GetClass, needs such an entry.
const Rtl::TClassRegistrar RegisterCalcClasses[] = {
    Rtl::TClassRegistrar(TCalcInput::StaticClass()),         Rtl::TClassRegistrar(TSubsetCalcInput::StaticClass()),
    Rtl::TClassRegistrar(TProgramCalcInput::StaticClass()),  Rtl::TClassRegistrar(TCalcResults::StaticClass()),
    Rtl::TClassRegistrar(TSampleErrorResults::StaticClass()), Rtl::TClassRegistrar(TSampleResults::StaticClass()),
    Rtl::TClassRegistrar(TCalcOutput::StaticClass()),        Rtl::TClassRegistrar(TListOutput::StaticClass()),
    Rtl::TClassRegistrar(TBaseOutputData::StaticClass()),    Rtl::TClassRegistrar(TCalculationStore::StaticClass()),
    Rtl::TClassRegistrar(TAcqStoreCalcInput::StaticClass()), Rtl::TClassRegistrar(TAcqProvCalcInput::StaticClass()),
    Rtl::TClassRegistrar(TChannelCalcInput::StaticClass()),  Rtl::TClassRegistrar(TProgramChannelCalcInput::StaticClass()),
};
// The schema names of the acquisition and channel inputs (registered again by the model service when a schema
// service that unloaded emptied the registry).
const TModelClassIdsRegistrar InputClassIds({
    {"AcqInput", "Acquisition Input", "Other", &TAcqProvCalcInput::StaticClass()},
    {"ChannelInput", "Channel CalcInput", "Other", &TChannelCalcInput::StaticClass()},
});
} // namespace

} // namespace BaseModel
