/*
 * Runs colour compensation in two stages, each a calculator that reads fluorescence and
 * temperature cubes from the acquisition store, hands them to algorithms created by name and wraps
 * the answer as results and then as output. TSmoothedDataCalculator prepares compensation data
 * from samples with a known dominant dye; TCompensateCalculator applies such data, carried by its
 * input, to the master list. In both, BeforeCalculate fills the fields that DoCalculate reads, so
 * it has to run first. Warnings and errors travel as zero-based indices into the found samples, so
 * that list must keep the row order of the cubes.
 */
#include "model/samples/impCCCalculators.h"

#include "model/intChannel.h"
#include "model/samples/impColorCompAlgorithms.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

using namespace BaseRuntime;

namespace BaseModel {

namespace {

// Because it does not return, callers test a condition and carry on as if it holds, with no else
// branch. The message stays split into format and arguments inside the exception, next to its
// number.
[[noreturn]] void Raise(std::int32_t no, const std::string& format, TNelkoFormatArgs args) {
    throw ECalcException(NelkoFmt, format, args, no, NelkoES_Warning);
}

// The count goes out with the start of the list, which is how ReadNumbers knows how many items to
// take back. Numbers travel as decimal text, so signed positions and unsigned sample numbers share
// one format once the callers widen them to 64 bits.
void WriteNumbers(IQblStreamWriter* writer, const std::vector<std::int64_t>& list, const std::string& name) {
    writer->WriteStartList(static_cast<std::int32_t>(list.size()), name);
    for (std::int64_t v : list) writer->WriteListItem(std::to_string(v), "");
    writer->WriteEndList();
}

std::vector<std::int64_t> ReadNumbers(IQblStreamReader* reader, const std::string& name) {
    std::vector<std::int64_t> list;
    const std::int32_t n = reader->ReadStartList(name);
    // Text that is not a number becomes 0 instead of failing the load, so the list keeps its
    // length and the later entries keep their places.
    for (std::int32_t i = 0; i < n; ++i) list.push_back(Rtl::StrToIntDef(reader->ReadListItem(), 0));
    reader->ReadEndList();
    return list;
}

void WriteStrings(IQblStreamWriter* writer, const std::vector<std::string>& list, const std::string& name) {
    writer->WriteStartList(static_cast<std::int32_t>(list.size()), name);
    for (const std::string& v : list) writer->WriteListItem(v, "");
    writer->WriteEndList();
}

// Reads what WriteStrings wrote. Empty strings are kept as items, because the warnings are paired
// with their positions by index and a dropped item would shift the rest.
std::vector<std::string> ReadStrings(IQblStreamReader* reader, const std::string& name) {
    std::vector<std::string> list;
    const std::int32_t n = reader->ReadStartList(name);
    for (std::int32_t i = 0; i < n; ++i) list.push_back(reader->ReadListItem());
    reader->ReadEndList();
    return list;
}

// A cube as one list item per sample row: its acquisitions separated by ";", channels by blanks, each value in
// the shortest form that reads back exactly.
void WriteCube(IQblStreamWriter* writer, const TFloatCube& cube, const std::string& name) {
    // The list length is the number of samples. A sample with two acquisitions of two channels,
    // {1, 2} and {3, 4}, becomes the single item "1 2;3 4".
    writer->WriteStartList(static_cast<std::int32_t>(cube.size()), name);
    for (const auto& m : cube) {
        std::string text;
        // The longest "%.17g" text of a double has 24 characters: sign, digit, point, 16 digits,
        // and an exponent such as e-308. With the terminator that leaves room to spare in 40.
        char buf[40];
        for (std::size_t a = 0; a < m.size(); ++a) {
            if (a) text += ';';
            for (std::size_t k = 0; k < m[a].size(); ++k) {
                if (k) text += ' ';
                // Seventeen significant digits are enough to tell any two doubles apart; with
                // fewer, a reloaded value could differ from the calculated one.
                std::snprintf(buf, sizeof buf, "%.17g", m[a][k]);
                text += buf;
            }
        }
        writer->WriteListItem(text, "");
    }
    writer->WriteEndList();
}

TFloatCube ReadCube(IQblStreamReader* reader, const std::string& name) {
    TFloatCube cube;
    const std::int32_t n = reader->ReadStartList(name);
    for (std::int32_t i = 0; i < n; ++i) {
        TFloatMatrix m;
        // Undoes WriteCube from the outside in: the item is a sample, semicolons part its
        // acquisitions and blanks part the channels. "1 2;3 4" gives the rows {1, 2} and {3, 4}.
        // Empty text gives a sample without acquisitions, since getline then yields nothing.
        std::stringstream rows(reader->ReadListItem());
        std::string row;
        while (std::getline(rows, row, ';')) {
            std::istringstream values(row);
            // A new stream takes the global locale, where a comma may be the decimal separator;
            // the classic locale fixes it as a point.
            values.imbue(std::locale::classic());
            TFloatArray r;
            double v;
            while (values >> v) r.push_back(v);
            m.push_back(std::move(r));
        }
        cube.push_back(std::move(m));
    }
    reader->ReadEndList();
    return cube;
}

// Takes the wanted interface from a newly made object. Callers store the returned reference before
// they fill the object, so one is held during all the calls that follow.
template <class T>
Rtl::Intf<T> Made(Rtl::TObject* obj) {
    return obj->GetInterface<T>();
}

// Copies the elements in order, and a zero length gives an empty list. The order matters because
// each position is matched with the message at the same index.
TPositions ToPositions(const TtcIntegerArray& a) { return TPositions(a.Data(), a.Data() + a.Length()); }

std::vector<std::string> ToStrings(const TtcStringArray& a) {
    return std::vector<std::string>(a.Data(), a.Data() + a.Length());
}

// A negative code forbids the result: its message is raised under the number.
void RaiseNegative(const TtcIntegerArray& codes, const TtcStringArray& messages, std::int32_t number) {
    // Stops at the first negative code: {0, -2, -5} raises only the message at index 1. A code
    // with no message at its index still raises, with empty text. The message is passed as an
    // argument to "%s" so that a percent sign inside it is not taken for a placeholder.
    for (std::int32_t i = 0; i < codes.Length(); ++i)
        if (codes[i] < 0) Raise(number, "%s", {i < messages.Length() ? messages[i] : std::string()});
}

} // namespace

// ---- inputs

void TCCInput::SetChannelList(IChannelList* list) {
    // The check stands before the assignment, so if it throws, the input keeps the list it had.
    CalcAlreadyError("ChannelList");
    FChannelList = list;
}

bool TCCInput::ReadyToCalculate(std::string& message) {
    // The base goes first and its message is left as it is. The channel list has to be tested here
    // because DyeNamesOf later turns a null list into an empty set of names without complaint.
    if (!TAcqStoreCalcInput::ReadyToCalculate(message)) return false;
    if (!FChannelList) {
        message = "No Channel List";
        return false;
    }
    return true;
}

bool TCCInput::SameChannels(IChannelList* mine, IChannelList* other) {
    const std::int32_t n = mine ? mine->GetActiveCount() : 0;
    // A null list counts as having no active channels, so it matches a list of three channels that
    // are all inactive. Equal counts also keep the loop index below within both lists.
    if (n != (other ? other->GetActiveCount() : 0)) return false;
    // The null test must come first, as the cast needs an object. From here on, other can be null
    // only when n is 0, and then the loop does not touch it.
    if (!mine || Rtl::As<IEMList>(Rtl::Intf<IChannelList>(mine))->GetCount() == 0) return true;
    for (std::int32_t i = 0; i < n; ++i)
        if (mine->GetActiveItems(i)->GetWaveLengthsDescription() != other->GetActiveItems(i)->GetWaveLengthsDescription())
            return false;
    return true;
}

bool TCCInput::InputSame(ICalcInput* input) {
    if (!TAcqStoreCalcInput::InputSame(input)) return false;
    Rtl::Intf<ICCInput> other = Rtl::Supports<ICCInput>(input);
    // An input that does not offer ICCInput is not refused at this level. The overrides in the
    // derived inputs ask for their own interface and do refuse it.
    return !other || SameChannels(FChannelList.get(), other->GetChannelList().get());
}

bool TCCInput::SameComputation(TCalcInput& o) {
    if (!TAcqStoreCalcInput::SameComputation(o)) return false;
    // The same lenient rule as in InputSame, decided by class instead of interface. The test must
    // precede the static_cast, which does no checking of its own.
    if (!o.InheritsFrom(TCCInput::StaticClass())) return true;
    return SameChannels(FChannelList.get(), static_cast<TCCInput&>(o).FChannelList.get());
}

void TCCInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAcqStoreCalcInput::LoadFromStream(reader, owner, version);
    // When the stream gives no object, the present list stays. An object that is not a channel
    // list replaces it with null.
    Rtl::Intf<IQblStreamable> s = reader->ReadObject(this, "ChannelList", nullptr);
    if (s) FChannelList = Rtl::Supports<IChannelList>(s);
}

void TCCInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAcqStoreCalcInput::SaveToStream(writer, owner);
    // A missing list is written too, as a null object under the same name, so the entry is present
    // for LoadFromStream either way.
    Rtl::Intf<IQblStreamable> s = FChannelList ? Rtl::Supports<IQblStreamable>(FChannelList) : nullptr;
    writer->WriteObject(s.get(), this, "ChannelList");
}

bool TCCSmoothInput::ReadyToCalculate(std::string& message) {
    // The base result is kept instead of being returned at once, so one message can name all
    // problems together. With no channel list and both lists empty it reads "No Channel List",
    // then "DominantChannel not set correctly.", then "No included samples.", each on its own
    // line.
    bool ready = TCCInput::ReadyToCalculate(message);
    if (!FDominantChannel.empty() && !FIncludedSamplePos.empty()) return ready;
    const auto add = [&](const std::string& text) {
        if (!message.empty()) message += "\r\n ";
        message += text;
    };
    if (FDominantChannel.empty()) add("DominantChannel not set correctly.");
    if (FIncludedSamplePos.empty()) add("No included samples.");
    return false;
}

bool TCCSmoothInput::InputSame(ICalcInput* input) {
    if (!TCCInput::InputSame(input)) return false;
    Rtl::Intf<ICCSmoothInput> other = Rtl::Supports<ICCSmoothInput>(input);
    // The lists are compared element by element, so {1, 2} and {2, 1} are different inputs even
    // though they name the same samples.
    return other && other->GetDominantChannel() == FDominantChannel &&
           other->GetIncludedSamplePos() == FIncludedSamplePos;
}

bool TCCSmoothInput::SameComputation(TCalcInput& o) {
    // Stricter than the inherited rule: an input of another class is a different computation here,
    // not an equal one.
    if (!TCCInput::SameComputation(o) || !o.InheritsFrom(TCCSmoothInput::StaticClass())) return false;
    auto& other = static_cast<TCCSmoothInput&>(o);
    return other.FDominantChannel == FDominantChannel && other.FIncludedSamplePos == FIncludedSamplePos;
}

TCCSmoothedDataRec TCompensateInput::GetSmoothedData() {
    // The source is set by the Initialize that takes an IColorCompensation and is not streamed by
    // this class, so it can be null; the caller then gets a default record with empty arrays.
    return FSmoothedData ? FSmoothedData->GetData() : TCCSmoothedDataRec{};
}

void TCompensateInput::SetRequestedChannels(const TtcBooleanArray& value) {
    CalcAlreadyError("RequestedChannels");
    FRequestedChannels = value;
}

void TCompensateInput::Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset, IColorCompensation* cc) {
    // A source ID that is already filled marks an input that was initialized before. Testing it
    // ahead of the inherited Initialize means that a refused second call changes nothing.
    if (!FSourceID.empty()) Raise(1153, "Class %s.Initialize cannot be called twice", {std::string(ClassName())});
    TCCInput::Initialize(store, subset);
    FSourceID = cc->GetSourceID();
    FSmoothedData = cc->GetSmoothedData();
    const std::int32_t channels = store ? store->GetChannelCount() : 0;
    const std::int32_t known = cc->GetChannelCount();
    TtcBooleanArray requested;
    requested.SetLength(channels);
    // The flags are sized by the store, not by the compensation. With 5 store channels and 4 known
    // ones, the flag at index 4 is false and cc is not asked about it. A null store gives no flags
    // at all.
    for (std::int32_t i = 0; i < channels; ++i) requested[i] = i < known && cc->GetRequestedChannels(i);
    FRequestedChannels = requested;
}

void TCompensateInput::GetCompareData() {
    TCCInput::GetCompareData();
    Rtl::Intf<IBaseAcquisitionStore> base = GetAcquisitionStore();
    Rtl::Intf<IAcquisitionStore> store = base ? Rtl::Supports<IAcquisitionStore>(base) : nullptr;
    // Cycle counts exist only on IAcquisitionStore, so any other store, or none, is recorded as 0
    // cycles.
    FCycleCount = store ? store->GetCycleCount() : 0;
}

namespace {
// Lengths are compared first, so {true} and {true, false} differ although the extra flag is off.
bool SameFlags(const TtcBooleanArray& a, const TtcBooleanArray& b) {
    if (a.Length() != b.Length()) return false;
    for (std::int32_t i = 0; i < a.Length(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
} // namespace

bool TCompensateInput::InputSame(ICalcInput* input) {
    if (!TCCInput::InputSame(input)) return false;
    Rtl::Intf<ICompensateInputImpl> other = Rtl::Supports<ICompensateInputImpl>(input);
    // The smoothed data itself is not compared: the source ID stands for it. Two inputs with equal
    // flags and IDs therefore count as the same without a look at the cubes.
    return other && other->GetSourceID() == FSourceID && SameFlags(other->GetRequestedChannels(), FRequestedChannels);
}

bool TCompensateInput::SameComputation(TCalcInput& o) {
    if (!TCCInput::SameComputation(o) || !o.InheritsFrom(TCompensateInput::StaticClass())) return false;
    auto& other = static_cast<TCompensateInput&>(o);
    return other.FSourceID == FSourceID && SameFlags(other.FRequestedChannels, FRequestedChannels);
}

void TCompensateInput::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TCCInput::LoadFromStream(reader, owner, version);
    FSourceID = reader->ReadString("CC_ID", FSourceID);
    FCycleCount = reader->ReadInteger("CycleCount", FCycleCount);
}

void TCompensateInput::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TCCInput::SaveToStream(writer, owner);
    writer->WriteString(FSourceID, "CC_ID");
    writer->WriteInteger(FCycleCount, "CycleCount");
}

// ---- results

void TCCResults::SetWarningInfo(const TPositions& positions, const std::vector<std::string>& messages) {
    // Position i belongs to message i. The sizes are checked before either field is assigned, so 3
    // positions with 2 messages raise and leave the earlier pair of lists whole.
    if (positions.size() != messages.size())
        Raise(1154, "%s.SetWarningInfo:  Must have the same number of WarningPositions and WarningMessages",
              {std::string(ClassName())});
    FWarningPositions = positions;
    FWarnings = messages;
}

void TCCResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleErrorResults::LoadFromStream(reader, owner, version);
    // The entries are appended below, so without this a second load into the same object would add
    // to the old positions.
    FWarningPositions.clear();
    for (std::int64_t v : ReadNumbers(reader, "WarningPositions")) FWarningPositions.push_back(static_cast<std::int32_t>(v));
    FWarnings = ReadStrings(reader, "Warnings");
}

void TCCResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // FFoundSamples is not written at this level; TCompensateResults streams it beside its cube.
    TSampleErrorResults::SaveToStream(writer, owner);
    WriteNumbers(writer, std::vector<std::int64_t>(FWarningPositions.begin(), FWarningPositions.end()), "WarningPositions");
    WriteStrings(writer, FWarnings, "Warnings");
}

void TSmoothedDataResults::SetData(const TtcFloatCube& fluorescence, const TtcFloatCube& temperature,
                                   const TtcBooleanArray& canCompensate, const TtcStringArray& dyeNames) {
    FData = TCCSmoothedDataRec{fluorescence, temperature, canCompensate, dyeNames};
}

void TCompensateResults::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TCCResults::LoadFromStream(reader, owner, version);
    // The entries are read in the order SaveToStream writes them: inherited part, cube, sample
    // numbers.
    FCompensated = ReadCube(reader, "CompFluor");
    FFoundSamples.clear();
    for (std::int64_t v : ReadNumbers(reader, "FoundSamples")) FFoundSamples.push_back(static_cast<std::uint32_t>(v));
}

void TCompensateResults::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TCCResults::SaveToStream(writer, owner);
    // The cube carries no sample numbers of its own. FoundSamples is written with it to tell which
    // sample each entry belongs to.
    WriteCube(writer, FCompensated, "CompFluor");
    WriteNumbers(writer, std::vector<std::int64_t>(FFoundSamples.begin(), FFoundSamples.end()), "FoundSamples");
}

// ---- outputs

Rtl::Intf<ICCSampleData> TCCOutput::GetData(std::int32_t index) {
    // Narrows the general list item to the sample interface. A null item gives null, so callers
    // have to test the result.
    Rtl::Intf<IBaseOutputData> item = GetItems(index);
    return item ? Rtl::Supports<ICCSampleData>(item) : nullptr;
}

void TCCOutput::AddWarnErrorData(std::int32_t position, bool hasData, const std::string& warning,
                                 const std::string& error) {
    // The constructor takes the error before the warning, the reverse of this method's parameters.
    // Both are strings, so swapping them would compile without a murmur.
    auto* item = Rtl::New<TCCSampleData>(position, hasData, error, warning);
    Add(static_cast<ICCSampleData*>(item));
}

void TCompensateOutput::SetData(ICompensateResults* results) {
    // Copies the cube and its sample numbers from the same results object, so the two stay
    // matched. The per-sample messages are added separately through AddWarnErrorData.
    FCompensated = results->GetCompensatedFluor();
    FFoundSamples = results->GetFoundSamples();
}

// ---- calculators

void TCCCalculator::AddWarnErrorData(ICCResults* results, ICCOutputImpl* output) {
    // Positions index the found samples and are not sample numbers. With found {3, 7, 9} and a
    // warning at position 1, the item for sample 7 gets the text.
    const TSampleNoArray found = results->GetFoundSamples();
    const TPositions warnAt = results->GetWarningPositions();
    const std::vector<std::string> warnings = results->GetWarnings();
    const TPositions errorAt = results->GetErrorPositions();
    const std::vector<std::string> errors = results->GetErrors();
    const auto textFor = [](const TPositions& at, const std::vector<std::string>& texts, std::int32_t i) {
        // If a position occurs twice, its first text wins. The double bound ignores surplus
        // entries when one list is longer than the other.
        for (std::size_t k = 0; k < at.size() && k < texts.size(); ++k)
            if (at[k] == i) return texts[k];
        return std::string();
    };
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        output->AddWarnErrorData(static_cast<std::int32_t>(found[i]), true, textFor(warnAt, warnings, index),
                                 textFor(errorAt, errors, index));
    }
}

namespace {

// The positions of the active channels among all channels of the list, in list order; empty when the list does not
// number the cube's channels (its length differs from theirs).
std::vector<std::size_t> ActiveChannelsOf(IChannelList* channels, std::size_t cubeChannels) {
    std::vector<std::size_t> active;
    Rtl::Intf<IEMList> all = channels ? Rtl::Supports<IEMList>(channels) : nullptr;
    // Only when the counts agree can an index into the list serve as an index into the cube. The
    // empty answer makes the caller leave the cube as it is.
    if (!all || static_cast<std::size_t>(all->GetCount()) != cubeChannels) return {};
    for (std::int32_t k = 0; k < all->GetCount(); ++k)
        if (Rtl::Intf<IChannel> c = channels->GetChannelItems(k); c && c->GetActive())
            active.push_back(static_cast<std::size_t>(k));
    return active;
}

// The cube ([sample][acquisition][channel]) with the given channels only, in their order.
void KeepChannels(TFloatCube& cube, const std::vector<std::size_t>& keep) {
    // With keep {0, 2}, the reading {10, 20, 30} becomes {10, 30}. An index beyond a reading is
    // skipped, so a short reading yields a shorter row instead of an access past its end.
    for (auto& sample : cube) {
        std::vector<std::vector<double>> rows;
        rows.reserve(sample.size());
        for (const auto& reading : sample) {
            std::vector<double> kept;
            kept.reserve(keep.size());
            for (std::size_t k : keep)
                if (k < reading.size()) kept.push_back(reading[k]);
            rows.push_back(std::move(kept));
        }
        sample = rows;
    }
}

} // namespace

TtcStringArray TCCCalculator::DyeNamesOf(IChannelList* channels) {
    TtcStringArray names;
    const std::int32_t n = channels ? channels->GetActiveCount() : 0;
    // A null list gives zero names. The names follow the active channels, so index i here is not
    // the index in the full list once an earlier channel is inactive.
    names.SetLength(n);
    for (std::int32_t i = 0; i < n; ++i) names[i] = channels->GetActiveItems(i)->GetWaveLengthsDescription();
    return names;
}

Rtl::Intf<ICalcInput> TSmoothedDataCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TCCSmoothInput>())));
}

std::string TSmoothedDataCalculator::GetDataVersion() {
    // The version is that of the algorithm which makes the data, so it changes with that
    // algorithm; the validating one has no part in it.
    return CreateAlgorithm("MakeColorCompObjectAlgorithm")->GetVersion();
}

void TSmoothedDataCalculator::BeforeCalculate(ICalcInput* input) {
    TCCCalculator::BeforeCalculate(input);
    Rtl::Intf<ICCSmoothInput> in = Rtl::Supports<ICCSmoothInput>(input);
    // The pointer is used without a further test, so this code relies on InvalidInput not
    // returning.
    if (!in) InvalidInput("ICCSmoothInput");
    const TPositions included = in->GetIncludedSamplePos();
    const TPositions dominant = in->GetDominantChannel();
    if (included.size() < 2) Raise(1141, "Subset must have at least 2 included samples", {});
    FDominantDye.SetLength(static_cast<std::ptrdiff_t>(included.size()));
    std::set<std::int32_t> distinct;
    for (std::size_t i = 0; i < included.size(); ++i) {
        // Only the low byte counts: 258 (0x102) becomes 2. A sample without an entry in the
        // dominant list gets 0, which the checks below treat as water.
        const std::int32_t v = i < dominant.size() ? (dominant[i] & 0xFF) : 0;
        FDominantDye[static_cast<std::int32_t>(i)] = v;
        distinct.insert(v);
    }
    Rtl::Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(in->GetAcquisitionStore());
    TFloatCube fluor, temp;
    TSampleNoArray nos;
    store->GetFluorTemp(ProgramNo(), in->GetSampleSubset()->GetSampleList().get(), fluor, temp, nos, -1);
    TFloatCube pickedFluor, pickedTemp;
    FFoundSamples.clear();
    for (std::int32_t position : included) {
        // The store's rows need not follow the order of the included positions, so each row is
        // looked up by its number. The index found serves both cubes, since they come from the
        // same call.
        const auto at = std::find(nos.begin(), nos.end(), static_cast<std::uint32_t>(position));
        if (at == nos.end()) Raise(1142, "Sample position %d not found in Acq data.", {position});
        const auto row = static_cast<std::size_t>(at - nos.begin());
        pickedFluor.push_back(fluor[row]);
        pickedTemp.push_back(temp[row]);
        // Appended in step with the picked rows, so that index i of the validator's warnings and
        // errors leads back to the right sample.
        FFoundSamples.push_back(*at);
    }
    // The dye names and the dominant channels count the active channels alone: the readings of an inactive
    // channel (the store keeps every channel of the format) are left out with it.
    if (!pickedFluor.empty() && !pickedFluor[0].empty()) {
        const std::vector<std::size_t> active =
            ActiveChannelsOf(in->GetChannelList().get(), pickedFluor[0][0].size());
        // The cubes are cut down only when some, but not all, channels are active. With 6 channels
        // and 4 active ones both shrink to 4, which keeps fluorescence and temperature alike.
        if (!active.empty() && active.size() < pickedFluor[0][0].size()) {
            KeepChannels(pickedFluor, active);
            KeepChannels(pickedTemp, active);
        }
    }
    FFluorescence = SwapCube(pickedFluor);
    FTemperature = SwapCube(pickedTemp);
    // The three dimensions are tested from the outside in, because each index is valid only after
    // the length before it is known not to be 0. The separate numbers tell which one was empty.
    if (FFluorescence.Length() == 0)
        Raise(1143, "No fluoresence data in program no %d for subset", {ProgramNo()});
    if (FFluorescence[0].Length() == 0)
        Raise(1144, "No fluoresence data in program no %d for subset", {ProgramNo()});
    if (FFluorescence[0][0].Length() == 0)
        Raise(1145, "No fluoresence data in program no %d for subset", {ProgramNo()});
    if (!distinct.count(0)) Raise(1146, "Must have at least one sample that is water.", {});
    // Distinct codes are counted, not samples: {0, 1, 2} passes, while {0, 1, 1} holds two codes
    // and raises.
    if (distinct.size() < 3) Raise(1147, "Must have at least one sample that is water and 2 samples containing dye", {});
    FDyeNames = DyeNamesOf(in->GetChannelList().get());
}

void TSmoothedDataCalculator::DoCalculate(Rtl::Intf<ICalcResults>& results) {
    // Validation runs first on the same four inputs, so unfit data raises before any compensation
    // data is made.
    Rtl::Intf<IMakeCCValidate> check = Rtl::As<IMakeCCValidate>(CreateAlgorithm("MakeCCValidateAlgorithm"));
    check->SetTemps(FTemperature);
    check->SetFluors(FFluorescence);
    check->SetDominantDye(FDominantDye);
    check->SetDyeName(FDyeNames);
    if (!check->Calculate()) Raise(1149, "%s", {check->GetErrorMessage()});
    // Only negative codes stop the run. Other messages pass and are attached to the results below,
    // where they show up against single samples.
    RaiseNegative(check->GetErrCodes(), check->GetErrMsgs(), 1148);

    Rtl::Intf<IMakeColorCompObject> make =
        Rtl::As<IMakeColorCompObject>(CreateAlgorithm("MakeColorCompObjectAlgorithm"));
    make->SetTemps(FTemperature);
    make->SetFluors(FFluorescence);
    make->SetDominantDye(FDominantDye);
    make->SetDyeName(FDyeNames);
    make->SetMaxPossibleSamples(MaxPossibleSamples());
    if (!make->Calculate()) Raise(1150, "%s", {make->GetErrorMessage()});

    auto* made = Rtl::New<TSmoothedDataResults>();
    Rtl::Intf<ISmoothedDataResults> r = Made<ISmoothedDataResults>(made);
    // The algorithm's own dye names take precedence; the names from the input's channels serve
    // when it returns none.
    const TtcStringArray names = make->GetCCDyeName().Length() ? make->GetCCDyeName() : FDyeNames;
    r->SetData(make->GetCCFluors(), make->GetCCTemps(), make->GetCanCompensate(), names);
    r->SetErrorInfo(ToPositions(check->GetErrIdx()), ToStrings(check->GetErrMsgs()));
    r->SetWarningInfo(ToPositions(check->GetWarnIdx()), ToStrings(check->GetWarnMsgs()));
    r->SetFoundSamples(FFoundSamples);
    // Assigned last, so an exception anywhere above leaves the caller's reference as it was.
    results = Rtl::Intf<ICalcResults>(r);
}

Rtl::Intf<ICalcOutput> TSmoothedDataCalculator::CreateOutput(ICalcResults* results) {
    Rtl::Intf<ISmoothedDataResults> r = results ? Rtl::Supports<ISmoothedDataResults>(results) : nullptr;
    if (!r) InvalidResults("ISmoothedDataResults");
    auto* output = Rtl::New<TCCSmoothedDataOutput>();
    // The reference is taken before the output is filled through the plain pointer, and it is what
    // the method returns.
    Rtl::Intf<ICalcOutput> keep = Made<ICalcOutput>(output);
    output->SetData(r->GetSmoothedData());
    AddWarnErrorData(r.get(), output);
    return keep;
}

Rtl::Intf<ICalcInput> TCompensateCalculator::CreateInput() {
    return Rtl::Intf<ICalcInput>(static_cast<ICalcInput*>(static_cast<TCalcInput*>(Rtl::New<TCompensateInput>())));
}

std::string TCompensateCalculator::GetDataVersion() {
    return CreateAlgorithm("ApplyColorCompObjectAlgorithm")->GetVersion();
}

void TCompensateCalculator::BeforeCalculate(ICalcInput* input) {
    TCCCalculator::BeforeCalculate(input);
    Rtl::Intf<ICompensateInput> in = Rtl::Supports<ICompensateInput>(input);
    if (!in) InvalidInput("ICompensateInput");
    FDoCompensate = in->GetRequestedChannels();
    FData = in->GetSmoothedData();
    Rtl::Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(in->GetAcquisitionStore());
    TFloatCube fluor, temp;
    TSampleNoArray nos;
    // Asks for the master list where the smoothing stage asks for the subset's sample list, so
    // samples outside the subset are compensated too.
    store->GetFluorTemp(ProgramNo(), in->GetSampleSubset()->GetMasterList().get(), fluor, temp, nos, -1);
    // The numbers are kept just as the store returned them, in row order, since no rows are picked
    // or moved here.
    FFoundSamples = nos;
    FFluorescence = SwapCube(fluor);
    FTemperature = SwapCube(temp);
    if (FFluorescence.Length() == 0) Raise(1155, "No Fluoresence data for Program %d", {in->GetProgramNo()});
    FExpDyeNames = DyeNamesOf(in->GetChannelList().get());
}

void TCompensateCalculator::DoCalculate(Rtl::Intf<ICalcResults>& results) {
    // The Exp setters take the experiment's readings, the CC setters the smoothed data from the
    // input. Both algorithms must get the same values, or the check would not speak for the data
    // that is compensated.
    Rtl::Intf<IApplyCCValidate> check = Rtl::As<IApplyCCValidate>(CreateAlgorithm("ApplyCCValidateAlgorithm"));
    check->SetExpTemps(FTemperature);
    check->SetExpFluors(FFluorescence);
    check->SetExpDyeName(FExpDyeNames);
    check->SetCCTemps(FData.Temperature);
    check->SetCCFluors(FData.Fluorescence);
    check->SetCCDyeName(FData.DyeNames);
    check->SetDoCompensate(FDoCompensate);
    if (!check->Calculate()) Raise(1156, "%s", {check->GetErrorMessage()});
    RaiseNegative(check->GetErrCodes(), check->GetErrMsgs(), 1151);

    Rtl::Intf<IApplyColorCompObject> apply =
        Rtl::As<IApplyColorCompObject>(CreateAlgorithm("ApplyColorCompObjectAlgorithm"));
    apply->SetExpTemps(FTemperature);
    apply->SetExpFluors(FFluorescence);
    apply->SetExpDyeName(FExpDyeNames);
    apply->SetCCTemps(FData.Temperature);
    apply->SetCCFluors(FData.Fluorescence);
    apply->SetCCDyeName(FData.DyeNames);
    apply->SetDoCompensate(FDoCompensate);
    apply->SetMaxPossibleSamples(MaxPossibleSamples());
    if (!apply->Calculate()) Raise(1152, "%s", {apply->GetErrorMessage()});

    auto* made = Rtl::New<TCompensateResults>();
    Rtl::Intf<ICompensateResults> r = Made<ICompensateResults>(made);
    // BeforeCalculate swapped the cubes for the algorithms; this turns the answer back to the
    // store's layout, sample first, which the results and WriteCube expect.
    r->SetCompensatedFluor(SwapToStoreCube(apply->GetCCExpFluors()));
    r->SetFoundSamples(FFoundSamples);
    r->SetErrorInfo(ToPositions(check->GetErrIdx()), ToStrings(check->GetErrMsgs()));
    r->SetWarningInfo(ToPositions(check->GetWarnIdx()), ToStrings(check->GetWarnMsgs()));
    results = Rtl::Intf<ICalcResults>(r);
}

Rtl::Intf<ICalcOutput> TCompensateCalculator::CreateOutput(ICalcResults* results) {
    Rtl::Intf<ICompensateResults> r = results ? Rtl::Supports<ICompensateResults>(results) : nullptr;
    if (!r) InvalidResults("ICompensateResults");
    auto* output = Rtl::New<TCompensateOutput>();
    Rtl::Intf<ICalcOutput> keep = Made<ICalcOutput>(output);
    output->SetData(r.get());
    AddWarnErrorData(r.get(), output);
    return keep;
}

namespace {
// These objects exist for the effect of their constructors, which run during static initialization
// before anything here is called.
const Rtl::TClassRegistrar CCClasses[] = {
    Rtl::TClassRegistrar(TCCInput::StaticClass()),           Rtl::TClassRegistrar(TCCSmoothInput::StaticClass()),
    Rtl::TClassRegistrar(TCompensateInput::StaticClass()),   Rtl::TClassRegistrar(TCCResults::StaticClass()),
    Rtl::TClassRegistrar(TSmoothedDataResults::StaticClass()), Rtl::TClassRegistrar(TCompensateResults::StaticClass()),
    Rtl::TClassRegistrar(TCCSampleData::StaticClass()),      Rtl::TClassRegistrar(TCCOutput::StaticClass()),
    Rtl::TClassRegistrar(TCompensateCalculator::StaticClass()),
};
// The alias is the same text that TSmoothedDataCalculator::RegistrationName returns, so the two
// have to be changed together.
const Rtl::TClassAliasRegistrar PreCompAlias(TSmoothedDataCalculator::StaticClass(), "PreCompCalculator");
const TModelClassIdsRegistrar CCClassIds({
    {"CCInput", "CC Input", "Other", &TCCInput::StaticClass()},
    {"SmoothedResults", "CC SmoothedResults", "Other", &TSmoothedDataResults::StaticClass()},
    {"CompensateResults", "Compensate Results", "Other", &TCompensateResults::StaticClass()},
    {"CompensateInput", "Compensate Input", "Other", &TCompensateInput::StaticClass()},
});
} // namespace

} // namespace BaseModel
