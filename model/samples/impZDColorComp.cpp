/*
 * Holds a calibration data set, applies it to a run's acquisition store and streams both the
 * settings and the results. TCCSmoothedData carries the calibration cubes. TColorCompensation owns
 * one such set, runs the calculator once per program and keeps one result cube per program in
 * slots parallel to its program numbers. TExternalCC is a stand-alone calibration with its own
 * channels and samples, from which a TColorCompensation can be initialized. The usual order is
 * Initialize, SetUncompensated, SetSubset, Calculate and then GetCompensated; after streaming in,
 * LoadCompleted binds the object to its run instead. Warnings met during a calculation are
 * published as an article, and the answer decides whether the results are kept.
 */
#include "model/samples/impZDColorComp.h"

#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/tcStream.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impCCCalculators.h"
#include "model/samples/impExternalData.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>


using namespace BaseRuntime;

namespace BaseModel {

namespace {

// The data set's cubes go through the model's cube writer at full precision (no fixed-point exponent).
constexpr std::int32_t CubeFullPrecision = 2147483647;

// Converts the interface-style cube into the nested vectors the stream helper takes. Every row is
// sized from its own length, so planes and rows of unequal length survive the trip.
void WriteCube(IQblStreamWriter* writer, const TtcFloatCube& cube, const std::string& name) {
    BaseStore::TFloatCube planes(static_cast<std::size_t>(cube.Length()));
    for (std::int32_t i = 0; i < cube.Length(); ++i) {
        const TtcFloatMatrix& m = cube[i];
        auto& plane = planes[static_cast<std::size_t>(i)];
        plane.resize(static_cast<std::size_t>(m.Length()));
        for (std::int32_t r = 0; r < m.Length(); ++r)
            plane[static_cast<std::size_t>(r)].assign(m[r].Data(), m[r].Data() + m[r].Length());
    }
    tcStream::WriteFloatCube(name, planes, CubeFullPrecision, writer);
}

// Mirror of WriteCube: the stream yields nested vectors, and each plane and row is rebuilt at the
// size found there. An empty stored cube gives a cube of length 0.
TtcFloatCube ReadCube(IQblStreamReader* reader, const std::string& name) {
    BaseStore::TFloatCube planes;
    tcStream::ReadFloatCube(name, planes, reader);
    TtcFloatCube cube;
    cube.SetLength(static_cast<std::ptrdiff_t>(planes.size()));
    for (std::size_t i = 0; i < planes.size(); ++i) {
        TtcFloatMatrix m;
        m.SetLength(static_cast<std::ptrdiff_t>(planes[i].size()));
        for (std::size_t r = 0; r < planes[i].size(); ++r)
            m[static_cast<std::int32_t>(r)] = TtcDoubleArray::FromSpan(planes[i][r]);
        cube[static_cast<std::int32_t>(i)] = m;
    }
    return cube;
}

// Deep: no storage shared with the source.
TtcFloatCube CopyCube(const TtcFloatCube& source) {
    TtcFloatCube c;
    c.SetLength(source.Length());
    for (std::int32_t i = 0; i < source.Length(); ++i) {
        TtcFloatMatrix m;
        m.SetLength(source[i].Length());
        for (std::int32_t r = 0; r < source[i].Length(); ++r)
            m[r] = TtcDoubleArray::FromSpan(std::span<const double>(source[i][r].Data(), source[i][r].Length()));
        c[i] = m;
    }
    return c;
}

} // namespace

// Fills the flags only while there are none, so flags that were loaded, assigned or set earlier
// win. With no flags, a call with 4 and true gives four true entries; a following call with 2 and
// false then changes nothing.
void TCCSmoothedData::SetAvailableSamples(std::int32_t count, bool value) {
    if (FData.CanCompensate.Length() != 0) return;
    TtcBooleanArray a;
    a.SetLength(count);
    for (std::int32_t i = 0; i < count; ++i) a[i] = value;
    FData.CanCompensate = a;
}

// The comparison is exact, including case, and the first match wins. The index returned addresses
// DyeNames, not the active channels of a detection format.
std::int32_t TCCSmoothedData::IndexOfDye(const std::string& name) {
    for (std::int32_t i = 0; i < FData.DyeNames.Length(); ++i)
        if (FData.DyeNames[i] == name) return i;
    return -1;
}

void TCCSmoothedData::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* other = dynamic_cast<TCCSmoothedData*>(source);
    // A source of another class contributes only what the base class copies; the calibration
    // arrays here stay as they were.
    if (!other) return;
    FData.Fluorescence = CopyCube(other->FData.Fluorescence);
    FData.Temperature = CopyCube(other->FData.Temperature);
    FData.CanCompensate = TtcBooleanArray::FromSpan(
        std::span<const bool>(other->FData.CanCompensate.Data(), other->FData.CanCompensate.Length()));
    FData.DyeNames = TtcStringArray::FromSpan(
        std::span<const std::string>(other->FData.DyeNames.Data(), other->FData.DyeNames.Length()));
}

void TCCSmoothedData::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::BeforeLoad(reader, owner, version);
    // The check comes before any field is read. EColorCompensation is the type that
    // TColorCompensation and TExternalCC catch around reading their data set, so a different
    // exception type here would bypass their handling of old data.
    if (version < 4)
        throw EColorCompensation(NelkoFmt,
                                 "%s is version %d.  Additional information was added in version 4 - this "
                                 "information is required for current cc calculations",
                                 {std::string(ClassName()), static_cast<std::int32_t>(version)}, 1310, NelkoES_Info);
}

void TCCSmoothedData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FData.Fluorescence = ReadCube(reader, "CalFluoresence");
    const TBooleanDynArray can = reader->ReadBooleanArray("CalCanCompensate", false);
    TtcBooleanArray flags;
    flags.SetLength(static_cast<std::ptrdiff_t>(can.size()));
    // Flags are copied one by one into the model's own array type; FData receives the finished
    // array only after the loop.
    for (std::size_t i = 0; i < can.size(); ++i) flags[static_cast<std::int32_t>(i)] = can[i];
    FData.CanCompensate = flags;
    // The start call returns the number of items. Exactly that many must be read before the end
    // call, or the reader is left at the wrong place for what follows.
    const std::int32_t n = reader->ReadStartList("CCDyeNames");
    TtcStringArray names;
    names.SetLength(n);
    for (std::int32_t i = 0; i < n; ++i) names[i] = reader->ReadListItem();
    reader->ReadEndList();
    FData.DyeNames = names;
    FData.Temperature = ReadCube(reader, "CalTemperature");
}

// The names given to the writer are the keys LoadFromStream asks for, so renaming one means that
// existing streams no longer match. The spelling of "CalFluoresence" is part of the stored format.
void TCCSmoothedData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    WriteCube(writer, FData.Fluorescence, "CalFluoresence");
    WriteCube(writer, FData.Temperature, "CalTemperature");
    writer->WriteBooleanArray(TBooleanDynArray(FData.CanCompensate.Data(),
                                               FData.CanCompensate.Data() + FData.CanCompensate.Length()),
                              "CalCanCompensate");
    writer->WriteStartList(FData.DyeNames.Length(), "CCDyeNames");
    for (std::int32_t i = 0; i < FData.DyeNames.Length(); ++i) writer->WriteListItem(FData.DyeNames[i], "");
    writer->WriteEndList();
}

void TCCSmoothedData::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FData.Fluorescence = {};
    FData.Temperature = {};
    // With the flags empty again, SetAvailableSamples is able to fill them anew.
    FData.CanCompensate = {};
}

// ---- the warning article

TCCWarningArticle::TCCWarningArticle(const std::string& author, const std::string& name,
                                     const std::vector<std::string>& warnings, std::uint32_t articleType)
    : TPubArticle(author, name, articleType) {
    // Goes through the getter because that is what creates the list. An article built with no
    // warnings has no list until someone asks for it.
    for (const std::string& w : warnings) GetWarnings()->Add(w);
}

TCCWarningArticle::~TCCWarningArticle() {
    // The list belongs to the article and is released with it, so a pointer obtained from
    // GetWarnings must not outlive the article.
    if (FWarnings) FWarnings->Free();
}

Rtl::TStrings* TCCWarningArticle::GetWarnings() {
    // Created on first use; later calls return the same list, so lines added by different callers
    // accumulate.
    if (!FWarnings) FWarnings = Rtl::New<Rtl::TStringList>();
    return FWarnings;
}

// ---- the colour compensation

namespace {

// Single exit for numbered colour compensation errors. The number identifies the failure, and
// severity is informational unless the caller passes another one.
[[noreturn]] void RaiseCC(std::int32_t no, const std::string& format, TNelkoFormatArgs args,
                          TNelkoExceptionSeverity severity = NelkoES_Info) {
    throw EColorCompensation(NelkoFmt, format, args, no, severity);
}

// A missing list counts as 0 samples, which lets callers compare sizes without a null test of
// their own.
std::int32_t ListCount(const Rtl::Intf<ISampleList>& list) {
    return list ? Rtl::As<IEMList>(list)->GetCount() : 0;
}

// Walks run, protocol and program list to the format. A null at any step, the run included, gives
// a null format instead of an exception.
Rtl::Intf<IDetectionFormat> FormatOfRun(IBaseRun* run) {
    Rtl::Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Rtl::Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}

// A container with 96 positions gives 96. A container with none, or no container at all, falls
// back to the program list's maximum. Without a program list there is nothing to ask and the
// result is 0.
std::int32_t CapacityOfRun(IBaseRun* run) {
    Rtl::Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Rtl::Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Rtl::Intf<IEMContainer> container = programs ? programs->GetContainer() : nullptr;
    const std::int32_t positions = container ? container->GetSampleCount() : 0;
    // A family without a container of its own (the carousel's plain one has no positions) has its capacity on
    // the program list; with none, no compensation of its runs could ever calculate.
    return positions > 0 || !programs ? positions : programs->GetMaxPossibleSamples();
}

// Store cubes already have the nested vector layout the stream helper takes, so unlike WriteCube
// no conversion is needed.
void WriteStoreCube(IQblStreamWriter* writer, const TFloatCube& cube, const std::string& name) {
    tcStream::WriteFloatCube(name, cube, CubeFullPrecision, writer);
}

TFloatCube ReadStoreCube(IQblStreamReader* reader, const std::string& name) {
    TFloatCube cube;
    tcStream::ReadFloatCube(name, cube, reader);
    return cube;
}

// Stream option that marks a template. With it set, calculated results are neither written nor
// read, and a calibration data set becomes mandatory.
constexpr TQblStreamOptions TemplateStream = 16;

} // namespace

void TColorCompensation::Constructed() {
    TEMRoot::Constructed();
    Clear(false, false);
    FIsValid = true;
}

// An existing set is cleared deeply and reused, so interfaces already handed out keep referring to
// the current set. The returned pointer is not an extra reference: it lasts only as long as
// FSmoothedData holds the object.
ICCSmoothedData* TColorCompensation::PrepareDataSet() {
    if (FSmoothedData) {
        Rtl::As<IEMRoot>(FSmoothedData)->Clear(false, true);
    } else {
        FSmoothedData = NewDataSet();
    }
    return FSmoothedData.get();
}

Rtl::Intf<ICCSmoothedData> TColorCompensation::NewDataSet() {
    // Through the model service when one runs (the object then streams under its class id), else plainly.
    if (Rtl::Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel())
        return Rtl::As<ICCSmoothedData>(model->CreateObject("CCCalibration", AsEMRoot(), ""));
    // The cast picks the interface explicitly before the smart pointer takes the object over.
    return Rtl::Intf<ICCSmoothedData>(static_cast<ICCSmoothedData*>(Rtl::New<TCCSmoothedData>()));
}

// Sets up from raw calibration data. The requested flags are derived by comparing each active
// channel's wavelength description with the dye names. The order of the dyes does not matter: with
// active channels A, B, C and dyes C, A the flags become true, false, true.
void TColorCompensation::Initialize(const TCCSmoothedDataRec& data, ISampleSubset* subset, std::uint32_t programNo,
                                    IExperimentDataSource* source) {
    PrepareDataSet()->SetData(data);
    FDetectionFormat = intRun::DetectionFormatOf(source);
    Rtl::Intf<IChannelList> channels = FDetectionFormat ? Rtl::Supports<IChannelList>(FDetectionFormat) : nullptr;
    const std::int32_t n = channels ? channels->GetActiveCount() : 0;
    // One flag per active channel, in the format's active order. Without a format the list is
    // empty and no channel is requested.
    FRequestedChannels.assign(static_cast<std::size_t>(n), false);
    for (std::int32_t j = 0; j < n; ++j) {
        const std::string name = channels->GetActiveItems(j)->GetWaveLengthsDescription();
        for (std::int32_t k = 0; k < data.DyeNames.Length(); ++k)
            if (data.DyeNames[k] == name) FRequestedChannels[static_cast<std::size_t>(j)] = true;
    }
    FSubset = subset;
    FProgramNo = static_cast<std::int32_t>(programNo);
    Rtl::Intf<IEMContainer> container = intRun::ContainerOf(source);
    FMaxPossibleSamples = container ? container->GetSampleCount() : 0;
    // Has to come after FProgramNo is set, because that value decides how many result slots there
    // are.
    Rebuild();
}

// Rebinds subset, capacity and format only. The data set, the requested channels and the result
// slots stay as they are, so this does not start a new calculation.
void TColorCompensation::Initialize(ISampleSubset* subset, IExperimentDataSource* source) {
    FSubset = subset;
    Rtl::Intf<IEMContainer> container = intRun::ContainerOf(source);
    FMaxPossibleSamples = container ? container->GetSampleCount() : 0;
    FDetectionFormat = intRun::DetectionFormatOf(source);
}

// Keeps the two lists parallel: FCompensatedData[i] holds the result for FProgNos[i]. FProgramNo
// of -1 stands for every program the store reports; any other value gives a single slot. If the
// store reports programs 2 and 4, -1 yields two slots, while 4 yields one.
void TColorCompensation::Rebuild() {
    if (!FUncompensated) {
        FProgNos.clear();
        FCompensatedData.clear();
        return;
    }
    if (FProgramNo == -1) {
        FProgNos = FUncompensated->CalcAcqPrograms();
        // Resizing keeps cubes that already sit in the remaining slots. LoadCompleted depends on
        // this to preserve results read from a stream; added slots start empty, which Calculate
        // takes as still to be done.
        FCompensatedData.resize(FProgNos.size());
    } else {
        FProgNos.assign(1, FProgramNo);
        FCompensatedData.resize(1);
    }
}

void TColorCompensation::SetUncompensated(IBaseAcquisitionStore* store) {
    // Setting the same store again must not touch the slots. A different store, or null, leads to
    // a rebuild, and null empties both lists.
    if (store == FUncompensated.get()) return;
    FUncompensated = store;
    Rebuild();
}

void TColorCompensation::SetDetectionFormat(IDetectionFormat* format) { FDetectionFormat = format; }
void TColorCompensation::SetSubset(ISampleSubset* subset) { FSubset = subset; }

// Returns -1 for no subset, as distinct from 0 for an empty one. Since -1 can't equal a row count,
// size comparisons against a missing subset simply fail to match.
std::int32_t TColorCompensation::SubsetSampleCount() {
    return FSubset ? ListCount(FSubset->GetSampleList()) : -1;
}

// Runs the calculator for one program and hands the cube back through the parameter. An error on
// any sample throws, while warnings are collected and, unless ignored, published as a question.
// The return value tells whether the cube may be kept, so a caller must not store it when the
// result is false.
bool TColorCompensation::ComputeProgram(std::int32_t program, TFloatCube& cube, bool& ignoreWarnings) {
    // Made on first use and kept for later programs and calculations; only the input object is new
    // for each call.
    if (!FCalculator) FCalculator = Rtl::Intf<ICalculator>(static_cast<ICalculator*>(Rtl::New<TCompensateCalculator>()));
    Rtl::Intf<ICompensateInput> input = Rtl::As<ICompensateInput>(FCalculator->CreateInput());
    input->Initialize(FUncompensated.get(), FSubset.get(), this);
    input->SetProgramNo(program);
    input->SetChannelList(FDetectionFormat ? Rtl::Supports<IChannelList>(FDetectionFormat).get() : nullptr);
    TtcBooleanArray requested;
    requested.SetLength(static_cast<std::ptrdiff_t>(FRequestedChannels.size()));
    // The flags keep the index order of the format's active channels, which is the channel list
    // handed over just above.
    for (std::size_t i = 0; i < FRequestedChannels.size(); ++i) requested[static_cast<std::int32_t>(i)] = FRequestedChannels[i];
    input->SetRequestedChannels(requested);
    input->SetMaxPossibleSamples(FMaxPossibleSamples);
    Rtl::Intf<ICalcOutput> output = FCalculator->Calculate(input.get());
    Rtl::Intf<ICCOutput> items = Rtl::As<ICCOutput>(output);
    std::vector<std::string> warnings;
    for (std::int32_t i = 0; i < items->GetCount(); ++i) {
        Rtl::Intf<ICCSampleData> item = items->GetData(i);
        // The first sample with an error ends the whole calculation. Calculate catches the
        // exception just long enough to stop reading the store, then passes it on.
        if (!item->GetError().empty())
            RaiseCC(1305, "Color compensate error \"%s\", cannot compensate.", {item->GetError()});
        if (!item->GetWarning().empty()) {
            const std::string line = item->GetWarning() + ".";
            // Samples often share a warning, so each distinct line is kept once, in order of first
            // appearance. Three samples warning "Low signal" give a single "Low signal.".
            if (std::find(warnings.begin(), warnings.end(), line) == warnings.end()) warnings.push_back(line);
        }
    }
    cube = Rtl::As<ICompensateOutput>(output)->GetCompensatedFluor();
    if (warnings.empty() || ignoreWarnings) {
        const auto rows = static_cast<std::int32_t>(cube.size());
        Rtl::Intf<ISampleList> master = FSubset ? FSubset->GetMasterList() : nullptr;
        // Rows may match the subset's master list or the whole store. With 96 in the master list
        // and 32 in the store, a cube of 96 or 32 rows passes and one of 33 raises 1306.
        if (rows != ListCount(master) && rows != FUncompensated->GetSampleCount())
            RaiseCC(1306, "The size of compensated data is not the same as the size of the uncompensated data", {});
        return true;
    }
    auto* article = Rtl::New<TCCWarningArticle>("ColorComp", "Warning", warnings, 0);
    // Holds a reference across publishing, because the answer is read from the same article
    // afterwards.
    Rtl::Intf<ICCWarningArticle> keep(static_cast<ICCWarningArticle*>(article));
    if (Rtl::Intf<INelko> nelko = Nelko())
        if (Rtl::Intf<IPublisher> publisher = nelko->GetPublisher()) publisher->Publish(keep.get());
    // Asked once per calculation: later programs take the answer as given.
    ignoreWarnings = true;
    // The answer is read as soon as Publish returns, so a subscriber has to mark the article as
    // handled and choose to use the data before then. An article nobody handles counts as a
    // refusal.
    return keep->GetHandled() && keep->GetUseData();
}

// Fills the empty result slots and is all or nothing for normal returns: if one program is
// refused, the results of all programs are cleared. Without a data set or a store the result is
// false too. The flag is a by-value parameter passed on by reference, so an accepted warning holds
// for the rest of this call but not for the next one.
bool TColorCompensation::Calculate(bool ignoreWarnings) {
    bool result = false;
    if (FSmoothedData && FUncompensated) {
        // Reading is bracketed by start and stop on both the normal and the exception path. A new
        // early exit between them would need its own StopReading.
        FUncompensated->StartReading();
        try {
            if (FProgramNo == -1) {
                // Starts as true, so a store with no programs, and thus no slots, counts as a
                // successful calculation.
                result = true;
                for (std::size_t i = 0; i < FProgNos.size(); ++i) {
                    // Filled slots are not recomputed. To force new results, ClearCalculation has
                    // to run first, as LoadCompleted does.
                    if (!FCompensatedData[i].empty()) continue;
                    TFloatCube cube;
                    // Programs 2, 4 and 6 with a refused warning at 4 stop here: 6 is not tried,
                    // and the finished cube of 2 is dropped by the clear at the end.
                    if (!ComputeProgram(FProgNos[i], cube, ignoreWarnings)) {
                        result = false;
                        break;
                    }
                    FCompensatedData[i] = std::move(cube);
                }
            } else if (!FCompensatedData.empty()) {
                result = !FCompensatedData[0].empty();
                if (!result) {
                    // The cube is computed in a local and moved into the slot only when accepted,
                    // so a refused result doesn't reach the slot.
                    TFloatCube cube;
                    result = ComputeProgram(FProgramNo, cube, ignoreWarnings);
                    if (result) FCompensatedData[0] = std::move(cube);
                }
            }
        } catch (...) {
            FUncompensated->StopReading();
            throw;
        }
        FUncompensated->StopReading();
    }
    // Reached only when nothing was thrown; an exception leaves the validity flag at its former
    // value.
    FIsValid = result;
    if (!result) ClearCalculation();
    return result;
}

// With -1 all programs are merged into one cube, otherwise the cube of the given program is
// returned. Both paths accept a row count equal to either the store's or the subset's sample count
// and raise if it is neither. An unknown program number gives an empty cube, not an error.
TFloatCube TColorCompensation::GetCompensated(std::int32_t programNo) {
    if (programNo == -1) {
        // Only the first cube is measured. A slot that has not been calculated counts as 0 rows,
        // so asking for all programs before a calculation raises 1308 when the store and any
        // subset hold samples.
        if (!FCompensatedData.empty() && FUncompensated &&
            FUncompensated->GetSampleCount() != static_cast<std::int32_t>(FCompensatedData[0].size()) &&
            (!FSubset || SubsetSampleCount() != static_cast<std::int32_t>(FCompensatedData[0].size())))
            RaiseCC(1308, "Compensated data is smaller than uncompensated data.", {});
        // Sums the second dimension of the cubes that have data. Two cubes with 10 and 35 there
        // give 45 and are merged; a total of 0 returns an empty cube without calling the merge.
        std::size_t acquisitions = 0;
        for (const TFloatCube& c : FCompensatedData)
            if (!c.empty()) acquisitions += c[0].size();
        if (acquisitions == 0) return {};
        return uCubeUtils::MergeCubes(FCompensatedData);
    }
    TFloatCube result;
    // Counts down with an unsigned index, testing before the decrement takes effect, so slot 0 is
    // visited and the loop then ends. If a number occurs twice, the later filled slot wins, and an
    // empty one lets the search go on to an earlier match.
    for (std::size_t i = FProgNos.size(); i-- > 0;) {
        if (FProgNos[i] == programNo) {
            result = FCompensatedData[i];
            const auto rows = static_cast<std::int32_t>(result.size());
            if (FUncompensated && FUncompensated->GetSampleCount() != rows && (!FSubset || SubsetSampleCount() != rows))
                RaiseCC(1309, "Compensated data is smaller than uncompensated data.", {});
        }
        if (!result.empty()) break;
    }
    return result;
}

// Binds a freshly loaded object to its run and checks whether the stored results still fit. The
// store, capacity and subset must be in place before the comparison, since both sample counts come
// from them. Results that fit are kept; otherwise every program is calculated again.
void TColorCompensation::LoadCompleted(IBaseRun* run, ISampleSubset* subset) {
    if (!run) throw Rtl::EAssertionFailed("Passed a nil run to " + std::string(ClassName()) + ".LoadCompleted");
    if (!subset) throw Rtl::EAssertionFailed("Passed a nil subset to " + std::string(ClassName()) + ".LoadCompleted");
    FDetectionFormat = FormatOfRun(run);
    Rtl::Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(Rtl::Intf<IBaseRun>(run));
    // A newly set store rebuilds the slots and takes the program numbers from the store. Loaded
    // cubes stay in their places by index.
    SetUncompensated(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
    FMaxPossibleSamples = CapacityOfRun(run);
    FSubset = subset;
    bool recompute = false;
    const std::int32_t subsetCount = SubsetSampleCount();
    const std::int32_t storeCount = FUncompensated ? FUncompensated->GetSampleCount() : -1;
    for (const TFloatCube& c : FCompensatedData) {
        const auto rows = static_cast<std::int32_t>(c.size());
        // One bad slot is enough to redo them all. If two cubes were loaded and the store reports
        // three programs, the third slot is empty and a recalculation follows.
        if (c.empty() || (rows != subsetCount && rows != storeCount)) recompute = true;
    }
    if (!FCompensatedData.empty() && recompute) {
        // The clear is needed because Calculate skips filled slots. Passing true means that
        // loading does not stop to publish a warning.
        ClearCalculation();
        Calculate(true);
    }
}

std::int32_t TColorCompensation::GetChannelCount() { return FSmoothedData ? FSmoothedData->GetChannelCount() : 0; }

// The flags have meaning only together with a format's channel list, so there is no text without
// one. Callers that may lack a format have to test for it first, as EquivalentTo does.
std::string TColorCompensation::GetSelectedChannelString() {
    if (!FDetectionFormat)
        throw EEMException(NelkoFmt, "SelectedChannelString requires a detection format", {}, 1157, NelkoES_Warning);
    return Rtl::As<IChannelList>(FDetectionFormat)->FilteredChannelsAsString(FRequestedChannels);
}

bool TColorCompensation::GetRequestedChannels(std::int32_t index) {
    // The negative test must come first: cast to an unsigned type, a negative index would turn
    // into a very large one.
    if (index < 0 || static_cast<std::size_t>(index) >= FRequestedChannels.size())
        throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FRequestedChannels[static_cast<std::size_t>(index)];
}

// Empties the cubes but keeps the slots, so they still line up with FProgNos and Calculate can
// refill them. A deep clear removes the slots as well.
void TColorCompensation::ClearCalculation() {
    for (TFloatCube& c : FCompensatedData) c.clear();
}

// Compares the number literally; -1 gets no special treatment here, unlike in GetCompensated.
bool TColorCompensation::HasCompensatedData(std::int32_t programNo) {
    for (std::size_t i = 0; i < FProgNos.size(); ++i)
        if (FProgNos[i] == programNo && !FCompensatedData[i].empty()) return true;
    return false;
}

// Records where the calibration came from. These four values also take part in EquivalentTo.
void TColorCompensation::SetSource(const std::string& name, const std::string& id, const std::string& instrumentId,
                                   bool universal) {
    FSourceName = name;
    FSourceID = id;
    FSourceInstrumentID = instrumentId;
    FUniversal = universal;
}

// Copies the calibration and the settings, not the results: the store, the subset, the program
// number and the calculated cubes of this object stay untouched. A copy therefore has to be given
// a store and calculated on its own.
void TColorCompensation::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* other = dynamic_cast<TColorCompensation*>(source);
    if (!other) return;
    ICCSmoothedData* mine = FSmoothedData ? FSmoothedData.get() : PrepareDataSet();
    // The calibration is copied between the implementation objects behind the interfaces, so both
    // sides end with separate arrays. When the source has no set, this object keeps the one it
    // has.
    if (other->FSmoothedData) {
        auto* from = dynamic_cast<TCCSmoothedData*>(Rtl::As<BaseRuntime::IVodRoot>(other->FSmoothedData)->GetObject());
        dynamic_cast<TCCSmoothedData*>(Rtl::As<BaseRuntime::IVodRoot>(Rtl::Intf<ICCSmoothedData>(mine))->GetObject())->Assign(from);
    }
    FRequestedChannels = other->FRequestedChannels;
    FDetectionFormat = other->FDetectionFormat;
    FSourceName = other->FSourceName;
    FSourceID = other->FSourceID;
    FSourceInstrumentID = other->FSourceInstrumentID;
    FUniversal = other->FUniversal;
}

// Compares settings and origin, leaving out calibration values and calculated cubes. Cheap tests
// come first, and each one protects the next: the channel text is requested only when both sides
// have a format, because it throws without one.
bool TColorCompensation::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Rtl::Intf<IColorCompensation> cc = other ? Rtl::Supports<IColorCompensation>(Rtl::Intf<IIntfPersistent>(other)) : nullptr;
    if (!cc || cc->GetChannelCount() != GetChannelCount()) return false;
    Rtl::Intf<IDetectionFormat> f = cc->GetDetectionFormat();
    // Negating both turns them into booleans, so this is true exactly when one side has a format
    // and the other has none.
    if (!f != !FDetectionFormat) return false;
    if (f && !Rtl::As<IIntfPersistent>(f)->EquivalentTo(Rtl::As<IIntfPersistent>(FDetectionFormat).get())) return false;
    if (f && cc->GetSelectedChannelString() != GetSelectedChannelString()) return false;
    return cc->GetSourceID() == FSourceID && cc->GetSourceInstrumentID() == FSourceInstrumentID &&
           cc->GetSourceName() == FSourceName && cc->GetUniversal() == FUniversal;
}

void TColorCompensation::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TEMRoot::BeforeApplyTemplate(aTemplate);
    // Raised unconditionally, before a template can change anything in this object.
    RaiseCC(1303, "Cannot apply a template to a color compensation.", {});
}

void TColorCompensation::ClearModified() {
    TEMRoot::ClearModified();
    // The data set keeps a modified state of its own, so clearing only the outer object would
    // leave the set marked as changed.
    if (FSmoothedData) Rtl::As<IEMRoot>(FSmoothedData)->ClearModified();
}

void TColorCompensation::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::BeforeLoad(reader, owner, version);
    if (version == 1) RaiseCC(1304, "Cannot load a version 1 %s.", {std::string(ClassName())}, NelkoES_Warning);
}

// Reads over the present state: most fields use their current value as the default for an entry
// that is absent. Results are the exception and are dropped first, so a template or an older
// version ends up without any and needs a calculation.
void TColorCompensation::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    const bool isTemplate = reader->OptionsAreSet(TemplateStream);
    FCompensatedData.clear();
    FProgNos.clear();
    if (!isTemplate && version >= 5) {
        // The program numbers come first because their count tells how many cubes follow. Cube
        // names use the slot index, not the program number: programs 2 and 4 are read from
        // "Fluoresence0" and "Fluoresence1".
        const TIntegerDynArray nos = reader->ReadIntegerArray("ProgNos", {});
        FProgNos.assign(nos.begin(), nos.end());
        FCompensatedData.resize(FProgNos.size());
        for (std::size_t i = 0; i < FProgNos.size(); ++i)
            FCompensatedData[i] = ReadStoreCube(reader, "Fluoresence" + std::to_string(i));
    }
    const TBooleanDynArray selected =
        reader->ReadBooleanArray("CCIsSelected", false);
    // An empty stored list doesn't wipe out a selection that is already there.
    if (!selected.empty() || FRequestedChannels.empty()) FRequestedChannels.assign(selected.begin(), selected.end());
    FSourceName = reader->ReadString("CCName", FSourceName);
    FSourceID = reader->ReadString("CCID", FSourceID);
    FSourceInstrumentID = reader->ReadString("InstrumentID", FSourceInstrumentID);
    // Above version 2 the presence of data is stored directly. Version 2 expresses it the other
    // way round: CCFinished of false means that a data set follows, and the default of true means
    // none.
    const bool hasData = version > 2 ? reader->ReadBoolean("CCHasData", static_cast<bool>(FSmoothedData))
                                     : !reader->ReadBoolean("CCFinished", true);
    if (hasData) {
        if (!FSmoothedData) FSmoothedData = NewDataSet();
        try {
            reader->ReadObject(Rtl::As<IQblStreamable>(FSmoothedData).get(), this, "CCData");
        } catch (const EColorCompensation&) {
            // A data set refused as too old is dropped and the object is marked invalid, but
            // loading continues. One outdated calibration thus does not prevent the rest of the
            // document from being read.
            FSmoothedData = nullptr;
            FIsValid = false;
        }
    } else {
        // A template carries no results, so without a calibration it would have nothing to offer.
        if (isTemplate) throw Rtl::Exception("Color Compensation is not setup correctly for a template");
        FSmoothedData = nullptr;
    }
    FUniversal = reader->ReadBoolean("Universal", FUniversal);
    // A loaded object covers all programs. LoadCompleted needs this so that its rebuild takes the
    // program numbers from the store.
    FProgramNo = -1;
}

void TColorCompensation::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    const bool isTemplate = writer->OptionsAreSet(TemplateStream);
    // Checked ahead of this class's own fields, matching the test LoadFromStream makes on the way
    // back in.
    if (isTemplate && !FSmoothedData) throw Rtl::Exception("Color Compensation is not setup correctly for a template");
    if (!isTemplate) {
        // LoadFromStream reads as many cubes as there are numbers here, which holds because both
        // lists are resized together.
        writer->WriteIntegerArray(TIntegerDynArray(FProgNos.begin(), FProgNos.end()), "ProgNos");
        for (std::size_t i = 0; i < FCompensatedData.size(); ++i)
            WriteStoreCube(writer, FCompensatedData[i], "Fluoresence" + std::to_string(i));
    }
    writer->WriteBooleanArray(TBooleanDynArray(FRequestedChannels.begin(), FRequestedChannels.end()), "CCIsSelected");
    writer->WriteString(FSourceName, "CCName");
    writer->WriteString(FSourceID, "CCID");
    writer->WriteString(FSourceInstrumentID, "InstrumentID");
    // Written before the object so the reader knows whether "CCData" follows.
    writer->WriteBoolean(static_cast<bool>(FSmoothedData), "CCHasData");
    if (FSmoothedData) writer->WriteObject(Rtl::As<IQblStreamable>(FSmoothedData).get(), this, "CCData");
    writer->WriteBoolean(FUniversal, "Universal");
}

// A shallow clear resets origin, format, subset and program number but keeps the calibration and
// the results. A deep one empties the data set in place and removes the slots. The store and the
// requested flags survive both.
void TColorCompensation::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    if (deep) {
        if (FSmoothedData) Rtl::As<IEMRoot>(FSmoothedData)->Clear(notify, deep);
        FCompensatedData.clear();
        FProgNos.clear();
    }
    FSourceName.clear();
    FSourceID.clear();
    FSourceInstrumentID.clear();
    FDetectionFormat = nullptr;
    FSubset = nullptr;
    FProgramNo = -1;
    FUniversal = false;
}

// ---- descriptor channels

void TDescChannel::Assign(Rtl::TPersistent* source) {
    TChannel::Assign(source);
    // Taken through the getter, so a plain TChannel can serve as the source as well as another
    // descriptor channel.
    if (auto* channel = dynamic_cast<TChannel*>(source)) FDescription = channel->GetDescription();
}

void TDescChannel::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannel::LoadFromStream(reader, owner, version);
    // The current description is the default, so a stream without the entry leaves it unchanged.
    FDescription = reader->ReadString("Description", FDescription);
}

void TDescChannel::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannel::SaveToStream(writer, owner);
    writer->WriteString(FDescription, "Description");
}

// ---- the external colour-compensation object

namespace {
// The place in this table is the numeric sample type: "cctWater" is 0 and "cctF3" is 3. Reordering
// it would change the meaning of streams that store types by name.
const char* const LegacySampleTypes[] = {"cctWater", "cctF1", "cctF2", "cctF3", "cctF4", "cctF5", "cctF6"};
} // namespace

// Both parts are created up front because loading reads into existing objects. With a model
// service they are made through their class ids, otherwise directly.
void TExternalCC::Constructed() {
    TEMPersistent::Constructed();
    Rtl::Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    if (model) {
        FSmoothedData = Rtl::As<ICCSmoothedData>(model->CreateObject("CCCalibration", AsEMRoot(), ""));
        FChannels = Rtl::As<IChannelList>(model->CreateObject("DescChannelList", AsEMRoot(), ""));
    } else {
        FSmoothedData = Rtl::Intf<ICCSmoothedData>(static_cast<ICCSmoothedData*>(Rtl::New<TCCSmoothedData>()));
        FChannels = Rtl::Intf<IChannelList>(static_cast<IChannelList*>(Rtl::New<TDescChannelList>()));
    }
}

// Selects the given channels that this calibration can compensate. A channel must match one of
// FChannels by its filter pair, have a dye of the same description, and have that dye's flag set.
// The result holds the caller's channel objects, not copies, and is an empty list rather than null
// when nothing fits.
Rtl::Intf<IChannelList> TExternalCC::GetChannelOverlap(IChannelList* channels) {
    Rtl::Intf<IChannelList> result(static_cast<IChannelList*>(Rtl::New<TChannelList>()));
    if (!channels) return result;
    Rtl::Intf<IEMList> items = Rtl::As<IEMList>(result);
    const TtcBooleanArray can = FSmoothedData ? FSmoothedData->GetAvailableChannels() : TtcBooleanArray{};
    for (std::int32_t i = 0; i < channels->GetActiveCount(); ++i) {
        Rtl::Intf<IChannel> c = channels->GetActiveItems(i);
        if (FChannels->ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL()) < 0) continue;
        const std::int32_t dye = FSmoothedData ? FSmoothedData->IndexOfDye(c->GetWaveLengthsDescription()) : -1;
        // The length test covers a flag array shorter than the dye list: a dye without a flag
        // counts as not available.
        if (dye < 0 || dye >= can.Length() || !can[dye]) continue;
        items->Add(Rtl::As<IEMRoot>(c).get(), false);
    }
    return result;
}

void TExternalCC::SetColorCompID(const std::string& value) {
    // An unchanged value returns early, so assigning the same id does not mark the object as
    // modified.
    if (value == FColorCompID) return;
    FColorCompID = value;
    Modified(AsEMRoot(), "ColorCompId", mtUpdate);
}

// The reference points into FSamples and becomes invalid once the samples are loaded or
// initialized again.
const TExternalCCSample& TExternalCC::Sample(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= FSamples.size()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FSamples[static_cast<std::size_t>(index)];
}

std::string TExternalCC::GetSampleTypeDescription(std::int32_t index) {
    const std::uint16_t type = Sample(index).Type;
    if (type == 0) return "Water";
    // Types above 0 count channels from 1, so type 2 describes item 1. A type beyond the channel
    // count raises a range error instead of reading past the list.
    return Rtl::As<IEMList>(FChannels)->GetCount() >= type ? FChannels->GetChannelItems(type - 1)->GetDescription()
                                                              : throw Rtl::ERangeError(Rtl::Messages::RangeError);
}

// Takes identity, instrument facts, channels and calibration samples from an experiment. The
// calibration data set itself is not filled here. Null samples give an empty sample list, while a
// null subset with at least one requested position is an error.
void TExternalCC::InitFromExperiment(IExperimentDataSource* source, ISampleSubset* subset, IIntegerList* samples) {
    // The object records the experiment's identity as its origin, so an experiment that was not
    // saved is refused before anything is read.
    if (!intExternalData::SourceIsPersistent(source))
        RaiseCC(1312, "Can't create an external color comp object from an experiment that has not been saved!", {},
                NelkoES_Info);
    // Everything is gathered first, so a run or sample that cannot answer leaves the object as it was.
    Rtl::Intf<IBaseRun> run = source->GetRun();
    if (!run) throw Rtl::EAssertionFailed("The experiment has no run to take the calibration facts from.");
    const double calibrationDate = run->GetInstrumentCalibrationDate();
    const std::string instrumentId = run->GetInstrumentId();
    const std::string instrumentVersion = run->GetInstrumentVersion();
    const double runDate = run->GetEndTime();
    const std::string user = run->GetTechnician();
    const std::string colorCompId = run->GetUserColorCompID();

    std::vector<TExternalCCSample> made;
    const std::int32_t count = samples ? samples->GetCount() : 0;
    Rtl::Intf<ISampleList> list = subset ? subset->GetSampleList() : nullptr;
    Rtl::Intf<IAnlsAndSampleInfo> info = source->GetAnlsAndSampleInfo();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t position = samples->GetItems(i);
        // The list passed in holds positions, which need not equal indexes in the subset, so each
        // is looked up. A missing one throws while the members are still unchanged.
        const std::int32_t index = list ? list->IndexOfPosition(position) : -1;
        if (index < 0)
            throw Rtl::ERangeError("There is no sample at position " + std::to_string(position) +
                                   " of the calibration subset.");
        Rtl::Intf<IEMSamplePosition> sample = Rtl::As<IEMSamplePosition>(Rtl::As<IEMList>(list)->GetItems(index));
        TExternalCCSample row;
        row.Name = sample->GetName();
        row.Position = sample->GetPosition();
        Rtl::Intf<ISampleInfo> sampleInfo = info ? info->FindSampleInfoAt(row.Position) : nullptr;
        if (Rtl::Intf<IProperty> dominant = sampleInfo ? sampleInfo->PropertyByType("Dominant Channel", -1) : nullptr) {
            if (Rtl::Intf<ICCDominantChannelProperty> d = Rtl::Supports<ICCDominantChannelProperty>(dominant)) {
                row.Type = d->GetDominantChannel();
            } else {
                std::int32_t value = 0;
                // A property without the typed interface is read as text. Only whole numbers from
                // 0 to 65535 fit the type field; anything else, such as "70000" or a word, leaves
                // the initial value.
                if (Rtl::TryStrToInt(Rtl::Trim(dominant->GetAsString()), value) && value >= 0 && value <= 65535)
                    row.Type = static_cast<std::uint16_t>(value);
            }
        }
        Rtl::Intf<IProperty> pos = sampleInfo ? sampleInfo->PropertyByType("Position", -1) : nullptr;
        // The position text from the sample info takes precedence, and the sample's own text is
        // the fallback.
        row.PosAsStr = pos ? pos->GetAsString() : sample->GetPosAsStr();
        made.push_back(row);
    }

    // From here on the gathered values are stored in the object.
    FExperimentID = intExternalData::SourceUID(source);
    FExperimentName = intExternalData::SourceName(source);
    FInstrumentCalibrationDate = calibrationDate;
    FInstrumentID = instrumentId;
    FInstrumentVersion = instrumentVersion;
    FRunDate = runDate;
    FUser = user;
    FColorCompID = colorCompId;
    // A run without a format leaves the present channels in place.
    if (Rtl::Intf<IDetectionFormat> format = FormatOfRun(run.get()))
        Rtl::As<IIntfPersistent>(FChannels)->AssignIntf(Rtl::As<IIntfPersistent>(format).get());
    FSamples = std::move(made);
}

// The cubes are kept as given and streamed with the object; no calculation here uses them.
void TExternalCC::UpdateDisplayData(const TFloatCube& flo, const TFloatCube& temp) {
    FDisplayFlo = flo;
    FDisplayTemp = temp;
}

void TExternalCC::SetCalibrationFacts(const std::string& experimentId, const std::string& user,
                                      const std::string& chemistryTag, const std::string& instrumentVersion,
                                      double calibrationDate, bool universal) {
    FExperimentID = experimentId;
    FUser = user;
    FChemistryTag = chemistryTag;
    FInstrumentVersion = instrumentVersion;
    FInstrumentCalibrationDate = calibrationDate;
    FUniversal = universal;
}

void TExternalCC::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::BeforeLoad(reader, owner, version);
    // Versions 1 and 2 are refused before any field is read; LoadFromStream deals with the
    // differences from version 3 on.
    if (version <= 2)
        RaiseCC(1311, "Cannot load a version %d %s.", {static_cast<std::int32_t>(version), std::string(ClassName())},
                NelkoES_Warning);
    FLoadingVersion = version;
}

// Reads the calibration, the facts and then the sample lists, which are parallel and joined at the
// end. Versions up to 4 lack positions, position texts, display cubes and channels. AfterLoad
// supplies the positions, texts and channels for them.
void TExternalCC::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    try {
        reader->ReadObject(Rtl::As<IQblStreamable>(FSmoothedData).get(), this, "CCData");
    } catch (const EColorCompensation&) {
        // The persistent object keeps no software version of its own yet: the text names an older one.
        RaiseCC(1313, "Cannot load a \"%s\" object created with \"%s\".", {GetClassId(), std::string("an older version")});
    }
    FExperimentID = reader->ReadString("CCExpID", FExperimentID);
    FExperimentName = reader->ReadString("CCExpName", FExperimentName);
    FInstrumentID = reader->ReadString("CCInstrumentID", FInstrumentID);
    FInstrumentVersion = reader->ReadString("CCInstrumentVersion", FInstrumentVersion);
    FUser = reader->ReadString("CCUser", FUser);
    FInstrumentCalibrationDate = reader->ReadDateTime("CCInstrumentCalibrateDate", FInstrumentCalibrationDate);
    FChemistryTag = reader->ReadString("CCChemistryTag", FChemistryTag);
    FRunDate = reader->ReadDateTime("CCRunDate", FRunDate);
    FColorCompID = reader->ReadString("ColorCompId", FColorCompID);
    std::vector<std::string> names;
    std::int32_t n = reader->ReadStartList("CCSampleNames");
    for (std::int32_t i = 0; i < n; ++i) names.push_back(reader->ReadListItem());
    reader->ReadEndList();
    std::vector<std::uint16_t> types;
    n = reader->ReadStartList("CCSampleTypes");
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string item = reader->ReadListItem();
        // Stays at -1 when a legacy name is unknown, which the range check below turns into an
        // error. In a version 4 stream "cctF2" becomes 2.
        std::int64_t value = -1;
        if (version > 4) {
            // Text that is not a number becomes 0, the type for water.
            value = Rtl::StrToIntDef(item, 0);
        } else {
            for (std::int64_t k = 0; k < 7; ++k)
                if (item == LegacySampleTypes[k]) value = k;
        }
        if (value < 0 || value > 65535) throw Rtl::ERangeError(Rtl::Messages::RangeError);
        types.push_back(static_cast<std::uint16_t>(value));
    }
    reader->ReadEndList();
    std::vector<std::int32_t> positions;
    std::vector<std::string> posText;
    if (version > 4) {
        FDisplayFlo = ReadStoreCube(reader, "FloCube");
        FDisplayTemp = ReadStoreCube(reader, "TempCube");
        n = reader->ReadStartList("SamplePositions");
        for (std::int32_t i = 0; i < n; ++i) positions.push_back(Rtl::StrToIntDef(reader->ReadListItem(), 0));
        reader->ReadEndList();
        n = reader->ReadStartList("SamplePosAsStr");
        for (std::int32_t i = 0; i < n; ++i) posText.push_back(reader->ReadListItem());
        reader->ReadEndList();
        reader->ReadObject(Rtl::As<IQblStreamable>(FChannels).get(), this, "Channels");
    }
    FUniversal = reader->ReadBoolean("Universal", false);
    FSamples.assign(names.size(), TExternalCCSample{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        FSamples[i].Name = names[i];
        // The name list sets the number of samples. Shorter companion lists are padded with 0 or
        // an empty text, and surplus entries in longer ones are ignored.
        FSamples[i].Type = i < types.size() ? types[i] : 0;
        FSamples[i].Position = i < positions.size() ? positions[i] : 0;
        FSamples[i].PosAsStr = i < posText.size() ? posText[i] : std::string();
    }
}

// Completes objects from versions 3 and 4. It runs after loading because it needs the finished
// sample list and the channel count.
void TExternalCC::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::AfterLoad(reader, owner, version);
    if (version >= 5) return;
    // Objects stored before version 5 have the family's standard channels and positions in order.
    Rtl::As<IEMList>(FChannels)->Clear(false, false);
    const std::int32_t count = GetChannelCount();
    // Channel numbers start at 1 and run up to and including the count; each call also gets the
    // total.
    for (std::int32_t i = 1; i <= count; ++i) FChannels->AddLegacyChannel(i, count);
    for (std::size_t i = 0; i < FSamples.size(); ++i) {
        // Positions count from 0 and their texts from 1: the first sample gets position 0 and text
        // "1".
        FSamples[i].Position = static_cast<std::int32_t>(i);
        FSamples[i].PosAsStr = std::to_string(i + 1);
    }
}

// The four sample lists are written in the same order with the same count, so entry i of each
// describes the same sample. Keys and list names must stay in step with LoadFromStream.
void TExternalCC::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<IQblStreamable>(FSmoothedData).get(), this, "CCData");
    writer->WriteString(FExperimentID, "CCExpID");
    writer->WriteString(FExperimentName, "CCExpName");
    writer->WriteString(FInstrumentID, "CCInstrumentID");
    writer->WriteString(FInstrumentVersion, "CCInstrumentVersion");
    writer->WriteString(FUser, "CCUser");
    writer->WriteDateTime(FInstrumentCalibrationDate, "CCInstrumentCalibrateDate");
    writer->WriteString(FChemistryTag, "CCChemistryTag");
    writer->WriteDateTime(FRunDate, "CCRunDate");
    writer->WriteString(FColorCompID, "ColorCompId");
    writer->WriteStartList(GetSampleCount(), "CCSampleNames");
    for (const auto& smp : FSamples) writer->WriteListItem(smp.Name, "");
    writer->WriteEndList();
    writer->WriteStartList(GetSampleCount(), "CCSampleTypes");
    // Types go out as numbers, the form LoadFromStream expects above version 4; the legacy names
    // are only read.
    for (const auto& smp : FSamples) writer->WriteListItem(std::to_string(smp.Type), "");
    writer->WriteEndList();
    WriteStoreCube(writer, FDisplayFlo, "FloCube");
    WriteStoreCube(writer, FDisplayTemp, "TempCube");
    writer->WriteStartList(GetSampleCount(), "SamplePositions");
    for (const auto& smp : FSamples) writer->WriteListItem(std::to_string(smp.Position), "");
    writer->WriteEndList();
    writer->WriteStartList(GetSampleCount(), "SamplePosAsStr");
    for (const auto& smp : FSamples) writer->WriteListItem(smp.PosAsStr, "");
    writer->WriteEndList();
    writer->WriteObject(Rtl::As<IQblStreamable>(FChannels).get(), this, "Channels");
    writer->WriteBoolean(FUniversal, "Universal");
}

void TExternalCC::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    FUniversal = false;
}

// Reduces an experiment to format and capacity and passes them on. If there is no experiment or
// run, the format is null, the overlap is empty and the other overload raises 1307.
void TColorCompensation::Initialize(Rtl::IInterface* experiment, IExternalCC* external, IChannelList* channels) {
    Rtl::Intf<IExperimentDataSource> data =
        experiment ? Rtl::Supports<IExperimentDataSource>(Rtl::Intf<Rtl::IInterface>(experiment)) : nullptr;
    Rtl::Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Initialize(FormatOfRun(run.get()).get(), CapacityOfRun(run.get()), external, channels);
}

// Prepares this object from an external calibration, which must not be null. It sets data, origin
// and requested channels but creates no result slots; SetUncompensated does that afterwards.
void TColorCompensation::Initialize(IDetectionFormat* format, std::int32_t maxSamples, IExternalCC* external,
                                    IChannelList* channels) {
    Rtl::Intf<IChannelList> overlap = external->GetChannelOverlap(format ? Rtl::Supports<IChannelList>(Rtl::Intf<IDetectionFormat>(format)).get() : nullptr);
    // At least two channels have to overlap. The test precedes every assignment, so an
    // incompatible calibration leaves this object unchanged.
    if (overlap->GetActiveCount() < 2)
        RaiseCC(1307, "The channels contained in the external color compensation data are incompatible with the "
                      "target detection format!", {});
    FDetectionFormat = format;
    ICCSmoothedData* set = PrepareDataSet();
    Rtl::Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(Rtl::Intf<IExternalCC>(external));
    FSourceName = persistent ? persistent->GetName() : std::string();
    FSourceID = persistent ? persistent->GetUID() : std::string();
    FSourceInstrumentID = external->GetInstrumentID();
    FUniversal = external->GetUniversal();
    // The set was just cleared, so an external object without data leaves it empty instead of
    // keeping old values.
    if (Rtl::Intf<ICCSmoothedData> from = external->GetSmoothedData()) set->SetData(from->GetData());
    Rtl::Intf<IChannelList> formatChannels = Rtl::As<IChannelList>(FDetectionFormat);
    FRequestedChannels.assign(static_cast<std::size_t>(formatChannels->GetActiveCount()), false);
    // An explicit channel list takes precedence; without one all overlapping channels are
    // requested.
    Rtl::Intf<IChannelList> wanted = channels ? Rtl::Intf<IChannelList>(channels) : overlap;
    for (std::int32_t i = 0; i < wanted->GetActiveCount(); ++i) {
        Rtl::Intf<IChannel> c = wanted->GetActiveItems(i);
        // Channels are matched by filter pair, and the index found is the flag to set. With active
        // channels A, B, C, D and wanted B and D the flags become false, true, false, true. A
        // wanted channel that the format lacks raises an assertion.
        const std::int32_t at = formatChannels->ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL());
        if (at < 0)
            throw Rtl::EAssertionFailed("Didn't find candidate channel in detection format (is supposed to be already checked)!");
        FRequestedChannels[static_cast<std::size_t>(at)] = true;
    }
    FMaxPossibleSamples = maxSamples;
}

// Builds a new list on each call holding copies of the requested channels, so a list returned
// earlier doesn't follow later changes. Without a format the list is empty.
Rtl::Intf<IChannelList> TColorCompensation::CompensatedChannels() {
    Rtl::Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Rtl::Intf<IChannelList> source = FDetectionFormat ? Rtl::As<IChannelList>(FDetectionFormat) : nullptr;
    // Using the format's own class id gives the new list the same class, so it can create the
    // matching kind of channel.
    const std::string classId = FDetectionFormat ? Rtl::As<BaseRuntime::IQblStreamable>(FDetectionFormat)->GetClassId() : "ChannelList";
    FCompensatedChannels = model ? Rtl::As<IChannelList>(model->CreateObject(classId, AsEMRoot(), ""))
                                 : Rtl::Intf<IChannelList>(static_cast<IChannelList*>(Rtl::New<TChannelList>()));
    if (!source) return FCompensatedChannels;
    for (std::int32_t i = 0; i < source->GetActiveCount(); ++i) {
        // Flags may be fewer than the active channels; those without a flag count as not
        // requested. Flags true, false, true copy channels 0 and 2.
        if (static_cast<std::size_t>(i) >= FRequestedChannels.size() || !FRequestedChannels[static_cast<std::size_t>(i)])
            continue;
        Rtl::Intf<IChannel> from = source->GetActiveItems(i);
        // The new channel is created under the source's name, then takes over the remaining
        // properties by assignment.
        Rtl::Intf<IChannel> copy = FCompensatedChannels->AddNewChannel(Rtl::As<IEMNamedObject>(from)->GetName());
        Rtl::As<IIntfPersistent>(copy)->AssignIntf(Rtl::As<IIntfPersistent>(from).get());
    }
    return FCompensatedChannels;
}

namespace intZDColorComp {

// Gathers the parts from an experiment and hands over to the overload below. An experiment is
// required, whereas a missing subset list just means a null subset.
Rtl::Intf<IColorCompensation> CreateCC(Rtl::IInterface* experiment, IExternalCC* external, IChannelList* channels) {
    Rtl::Intf<IExperimentDataSource> data =
        experiment ? Rtl::Supports<IExperimentDataSource>(Rtl::Intf<Rtl::IInterface>(experiment)) : nullptr;
    if (!data) throw Rtl::EAssertionFailed("CreateCC needs an experiment");
    Rtl::Intf<IEMList> subsets = data->GetSubsets();
    Rtl::Intf<ISampleSubset> subset = subsets ? Rtl::As<ISampleSubsetList>(subsets)->GetDefaultSubset() : nullptr;
    return CreateCC(data->GetColorCompensations().get(), data->GetRun().get(), subset.get(), external, channels);
}

// Creates, initializes and calculates a compensation, then adds it to the list. The order matters:
// Initialize sets data and channels, the store then creates the result slots, and the subset has
// to be known before calculating.
Rtl::Intf<IColorCompensation> CreateCC(IEMList* list, IBaseRun* run, ISampleSubset* subset, IExternalCC* external,
                                       IChannelList* channels) {
    Rtl::Intf<IDetectionFormat> format = FormatOfRun(run);
    Rtl::Intf<IChannelList> wanted = channels ? Rtl::Intf<IChannelList>(channels)
                                              : external->GetChannelOverlap(format ? Rtl::As<IChannelList>(format).get() : nullptr);
    Rtl::Intf<IColorCompensation> cc =
        Rtl::As<IColorCompensation>(intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, ""));
    cc->Initialize(format.get(), CapacityOfRun(run), external, wanted.get());
    Rtl::Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(Rtl::Intf<IBaseRun>(run));
    cc->SetUncompensated(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
    cc->SetSubset(subset);
    // Warnings are published here rather than ignored. The return value isn't used: after a
    // refusal the object is still listed and returned, without results and marked as not valid.
    cc->Calculate(false);
    list->Add(Rtl::As<IEMRoot>(cc).get(), true);
    return cc;
}

void buildDominantChannelList(Rtl::TStrings* strings, IDetectionFormat* format) {
    strings->Clear();
    // Water comes first so that index 0 agrees with sample type 0, and the channel names follow
    // from index 1. Moving it would shift the meaning of a chosen index.
    strings->Add("Water");
    if (format) Rtl::As<IChannelList>(Rtl::Intf<IDetectionFormat>(format))->AddActiveNames(strings);
}

} // namespace intZDColorComp

namespace {
// These objects do their work in their constructors during static initialization, so the classes
// are known before a stream or the model service asks for them.
const Rtl::TClassRegistrar RegisterSmoothedData(TCCSmoothedData::StaticClass());
const Rtl::TClassRegistrar RegisterColorCompensation(TColorCompensation::StaticClass());
const Rtl::TClassRegistrar RegisterWarningArticle(TCCWarningArticle::StaticClass());
const Rtl::TClassRegistrar RegisterExternal(TExternalCC::StaticClass());
const Rtl::TClassRegistrar RegisterDescChannel(TDescChannel::StaticClass());
const Rtl::TClassRegistrar RegisterDescChannelList(TDescChannelList::StaticClass());
const Rtl::TClassRegistrar RegisterDescFormat(TDescDetectionFormat::StaticClass());
// Lets the descriptor classes also be found under a second name. The spelling, capitals included,
// has to stay as it is for lookups of that name.
const Rtl::TClassAliasRegistrar AliasDescChannel(TDescChannel::StaticClass(), "CCCHannel");
const Rtl::TClassAliasRegistrar AliasDescChannelList(TDescChannelList::StaticClass(), "CCChannelList");
// Ties model class ids to classes. NewDataSet, CreateCC and TExternalCC create their objects by
// these ids, so an id changed here must be changed there too.
const TModelClassIdsRegistrar ColorCompClassIds({
    {"ColorCompensation", "Color Compensation", "ColorCompensation", &TColorCompensation::StaticClass()},
    {"CCCalibration", "Color Compensation Data", "ColorCompensation", &TCCSmoothedData::StaticClass()},
    {"ExtColorCompensation", "Color Compensation Object", "ColorCompensation", &TExternalCC::StaticClass()},
    {"DescChannelList", "Color Comp Channel List", "Other", &TDescChannelList::StaticClass()},
    {"DescChannel", "Desc Channel", "Other", &TDescChannel::StaticClass()},
});
} // namespace

} // namespace BaseModel
