/*
 * Models a run protocol for the plate instrument: segments with a readings-per-degree value,
 * programs, the list that holds them with plate ID and sample volume, and the protocol that
 * creates the list. Setters report changes through Modified, and the list's DoModified answers by
 * refreshing the sample volume or the continuous ramp rates. Those rates come from
 * DoCalculateSlope, which the time and temperature simulation uses as well. AssignToDevicePrograms
 * translates the model into device programs. Block data is read from the container seen as a block
 * type, and the methods that need it return 0 or do nothing when there is none.
 */
#include "instrument/plate/impVKTRun.h"

#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/intVKTDevice.h"
#include "instrument/xrl/intXRL.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/impDUDuvModel.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cmath>

namespace VKTModel::intVKTDevice {
// These strings are more than display names: LookupLegacyBlockType uses them as block type IDs, so
// a changed spelling would stop old streams from finding their block.
TN_ENUM_TYPEINFO(TLegacyVKTBlockType, "TLegacyVKTBlockType", {"btNone", "bt384TC4", "bt384TC5", "bt96TC5"});
} // namespace VKTModel::intVKTDevice

namespace VKTModel::impVKTRun {

using BaseModel::IEMRoot;
using BaseModel::IEMRunSegment;
using BaseModel::mtUpdate;
using DeviceModel::intXRL::amContinuous;
using DeviceModel::intXRL::amNone;
using DeviceModel::intXRL::amSingle;
using DeviceModel::intXRL::amStep;
using Rtl::Intf;

namespace {
Intf<BaseModel::IEMExpModelService> RunModel() { return BaseModel::intDUDuvModelSvc::ExpModel(); }
// Compared with a program's analysis mode by text. Programs in this mode are left out when
// continuous ramp rates are derived from the readings per degree.
constexpr const char* Quantification = "Quantification";
// Upper end of the slope range in UpdateSlopeRange and the slope that a cleared segment starts
// with. DoInitializeNew takes the block's own maximum for the first segment instead.
constexpr double MaxSegmentSlope = 4.8;
} // namespace

// ---- TVKTRunSegment

const Rtl::TPropertyTable& TVKTRunSegment::PublishedProperties() {
    // Built once, on the first call. Writing goes through the setter, so a change made by property
    // name sends the same notification as a direct call.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TVKTRunSegment>()
            .Property(
                "AcqPerDegree", [](TVKTRunSegment& s) { return s.GetAcqPerDegree(); },
                [](TVKTRunSegment& s, double v) { s.SetAcqPerDegree(v); })
            .Build();
    return table;
}

void TVKTRunSegment::SetAcqPerDegree(double value) {
    // An unchanged value sends no notification, which spares the list a needless recalculation.
    if (value == FAcqPerDegree) return;
    FAcqPerDegree = value;
    // The property name must stay as DoModified in the list spells it, because that text decides
    // whether the segment's ramp rate is recalculated.
    Modified(AsEMRoot(), "AcqPerDegree", mtUpdate);
}

std::uint16_t TVKTRunSegment::GetHold() {
    // A continuous segment measures while ramping, so its hold time reads as 0 whatever the base
    // has stored. The stored value is not changed and shows again when the mode does.
    return GetAcquisitionMode() == amContinuous ? 0 : TATRunSegment::GetHold();
}

// Without acquisition the ramp can run at full speed. Any other mode starts from the slowest
// permitted slope.
double TVKTRunSegment::GetDefaultSlope() { return GetAcquisitionMode() == amNone ? GetMaxSlope() : GetMinSlope(); }

// The base runs first and the plate limits then replace its range. Continuous segments need a much
// lower limit because their slope follows from the measuring time: 5 readings per degree at 500 ms
// each take 2.5 s per degree, a slope of 0.4, which the ordinary minimum of 1 would not admit.
void TVKTRunSegment::UpdateSlopeRange(bool checkSlope) {
    TATRunSegment::UpdateSlopeRange(checkSlope);
    if (GetAcquisitionMode() == amContinuous)
        SetSlopeRange(0.01, MaxSegmentSlope, checkSlope);
    else
        SetSlopeRange(1, MaxSegmentSlope, checkSlope);
}

void TVKTRunSegment::ApplyDefault() {
    TATRunSegment::ApplyDefault();
    // Comes after the base defaults so that the minimum hold is the one that remains.
    SetHold(MinHold());
}

void TVKTRunSegment::DoClear(bool notify, bool deep) {
    TATRunSegment::DoClear(notify, deep);
    // Written to the field directly, so this value sends no AcqPerDegree notification of its own
    // while clearing.
    FAcqPerDegree = 5;
    SetSlope(MaxSegmentSlope);
}

void TVKTRunSegment::Assign(Rtl::TPersistent* source) {
    TATRunSegment::Assign(source);
    // A source of another segment type still passes on what the base can copy, and the readings
    // per degree keep their present value. The field is copied without a notification.
    if (auto* src = dynamic_cast<TVKTRunSegment*>(source)) FAcqPerDegree = src->FAcqPerDegree;
}

void TVKTRunSegment::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TATRunSegment::SaveToStream(writer, owner);
    writer->WriteDouble(FAcqPerDegree, "AcqPerDegree");
}

void TVKTRunSegment::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                    std::uint16_t version) {
    TATRunSegment::LoadFromStream(reader, owner, version);
    // The default of -1 marks a value that was not in the stream and leads to the second read
    // under the older name.
    FAcqPerDegree = reader->ReadDouble("AcqPerDegree", -1);
    // Older segments named the value by the interval.
    if (FAcqPerDegree == -1) FAcqPerDegree = reader->ReadDouble("AcqInterval", FAcqPerDegree);
}

// ---- TVKTRunProgram

Intf<IEMRunSegment> TVKTRunProgram::CreateSegment() {
    // The new segment is created with this program's root, whereas the list's CreateProgram passes
    // no root and calls InitNewObject afterwards.
    return Rtl::As<IEMRunSegment>(RunModel()->CreateObject(&TVKTRunSegment::StaticClass(), AsEMRoot(), ""));
}

// Segments whose acquisition mode is not valid under the new analysis mode fall back to no
// acquisition, and valid ones keep their setting. Nothing is reset unless the program counts as
// modified after the base has run.
void TVKTRunProgram::AnalysisModeChanged(const std::string& mode) {
    TATRunProgram::AnalysisModeChanged(mode);
    if (!GetIsModified()) return;
    Intf<BaseModel::IEMRunSegmentList> segments = GetSegments();
    BaseModel::IEMList* list = SegmentList();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<DeviceModel::intATInstrument::IATRunSegment> segment =
            Rtl::Supports<DeviceModel::intATInstrument::IATRunSegment>(segments->GetSegments(i));
        if (segment && !IsValidAcquisitionMode(segment->GetAcquisitionMode())) segment->SetAcquisitionMode(amNone);
    }
}

// ---- TVKTRunProgramList

const Rtl::TPropertyTable& TVKTRunProgramList::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TVKTRunProgramList>()
            .Property(
                "PlateID", [](TVKTRunProgramList& l) { return l.GetPlateID(); },
                [](TVKTRunProgramList& l, const std::string& v) { l.SetPlateID(v); })
            .Property(
                "SampleVolume", [](TVKTRunProgramList& l) { return l.GetSampleVolume(); },
                [](TVKTRunProgramList& l, std::int32_t v) { l.SetSampleVolume(v); })
            .Build();
    return table;
}

void TVKTRunProgramList::Constructed() {
    FMeasuringModes = new Rtl::TStringList();
    // The names are added in this order, automatic, dynamic, manual, and are in place before the
    // base Constructed runs. The list object owns them and frees them in its destructor.
    for (auto mode : {intVKTDevice::hmmAutomatic, intVKTDevice::hmmDynamic, intVKTDevice::hmmManual})
        FMeasuringModes->Add(intVKTDevice::MeasuringModeAsStr(mode));
    TATRunProgramList::Constructed();
}

TVKTRunProgramList::~TVKTRunProgramList() { delete FMeasuringModes; }

void TVKTRunProgramList::SetPlateID(const std::string& value) {
    if (value == FPlateID) return;
    FPlateID = value;
    Modified(AsEMRoot(), "PlateID", mtUpdate);
}

void TVKTRunProgramList::SetSampleVolume(std::int32_t value) {
    if (value == FSampleVolume) return;
    FSampleVolume = value;
    Modified(AsEMRoot(), "SampleVolume", mtUpdate);
}

// The container and the block type are one object seen through two interfaces. The result is null
// without a container or when the container is of another kind, so callers have to test it.
Intf<intVKTExpModel::IVKTBlockType> TVKTRunProgramList::GetBlockType() {
    Intf<BaseModel::IEMContainer> container = GetContainer();
    return container ? Rtl::Supports<intVKTExpModel::IVKTBlockType>(container) : nullptr;
}

Intf<intVKTExpModel::IVKTDetectionFormat> TVKTRunProgramList::GetVKTDetectionFormat() {
    Intf<BaseModel::IDetectionFormat> format = GetDetectionFormat();
    return format ? Rtl::Supports<intVKTExpModel::IVKTDetectionFormat>(format) : nullptr;
}

// Finds the fastest ramp that still leaves time for the wanted readings. With 5 readings per
// degree and 100 ms in total, one degree takes 5 * 100 / 1000 = 0.5 s, so the slope is 2 degrees
// per second. With 20 ms the formula gives 10, and a maximum of 4.8 caps it.
double TVKTRunProgramList::DoCalculateSlope(double acqPerDegree, double maxSlope) {
    Intf<intVKTExpModel::IVKTDetectionFormat> format = GetVKTDetectionFormat();
    if (!format) return maxSlope;
    const double total = format->GetTotalIntegrationTime();
    // Either zero would make the divisor zero. With no measuring time to wait for, the maximum
    // slope applies.
    if (total == 0 || acqPerDegree == 0) return maxSlope;
    return std::min(maxSlope, 1.0 / (acqPerDegree * total / 1000.0));
}

Intf<BaseModel::IEMRunProgram> TVKTRunProgramList::CreateProgram() {
    Intf<BaseModel::IEMRunProgram> program =
        Rtl::As<BaseModel::IEMRunProgram>(RunModel()->CreateObject(&TVKTRunProgram::StaticClass(), nullptr, ""));
    InitNewObject(Rtl::As<IEMRoot>(program).get());
    return program;
}

// The container must be a TVKTBlockType, because GetBlockType asks this very object for the block
// interface.
Intf<BaseModel::IEMContainer> TVKTRunProgramList::CreateContainer() {
    return Rtl::As<BaseModel::IEMContainer>(
        RunModel()->CreateObject(&impVKTInstrument::TVKTBlockType::StaticClass(), AsEMRoot(), ""));
}

Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> TVKTRunProgramList::GetDefInstrumentSubClass() {
    // The run module's default wins. Only without one is a new subclass object made from the fixed
    // ID.
    if (Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> module = RunModuleDefaultSubClass()) return module;
    return Rtl::As<DeviceModel::intZDInstrument::IEMInstrumentSubClass>(
        RunModel()->CreateObject(&impVKTInstrument::TVKTInstrumentSubClass::StaticClass(), nullptr, "VKT_VER_10"));
}

std::int32_t TVKTRunProgramList::GetMaxPossibleSamples() {
    Intf<intVKTExpModel::IVKTBlockType> block = GetBlockType();
    // Counts samples only for a container that is a plate block. Another kind gives 0, just like
    // no container.
    Intf<BaseModel::IEMContainer> container = block ? GetContainer() : nullptr;
    return container ? container->GetSampleCount() : 0;
}

double TVKTRunProgramList::MaxRampRate(std::int32_t programIndex, std::int32_t segmentIndex) {
    Intf<intVKTExpModel::IVKTBlockType> block = GetBlockType();
    if (!block) return 0;
    // Heating and cooling have separate limits, so the direction of this segment picks the value.
    // OvershootDelay chooses in the same way.
    return IsTempGoingDown(programIndex, segmentIndex) ? block->GetRampRateMaxDown() : block->GetRampRateMaxUp();
}

double TVKTRunProgramList::OvershootDelay(std::int32_t programIndex, std::int32_t segmentIndex) {
    Intf<intVKTExpModel::IVKTBlockType> block = GetBlockType();
    if (!block) return 0;
    return IsTempGoingDown(programIndex, segmentIndex) ? block->GetOvershootDownDelay() : block->GetOvershootUpDelay();
}

// The present volume is discarded: the block's default is set first and then brought within the
// block's limits. A default of 20 with a maximum of 15 would end as 15. Each step uses the setter,
// so a real change is notified.
void TVKTRunProgramList::EnforceValidSampleVolume() {
    Intf<intVKTExpModel::IVKTBlockType> block = GetBlockType();
    if (!block) return;
    SetSampleVolume(block->GetReactionVolumeDefault());
    if (FSampleVolume < block->GetReactionVolumeMin())
        SetSampleVolume(block->GetReactionVolumeMin());
    else if (FSampleVolume > block->GetReactionVolumeMax())
        SetSampleVolume(block->GetReactionVolumeMax());
}

void TVKTRunProgramList::RecalculateSlope(IEMRunSegment* segment) {
    Intf<IVKTRunSegment> plate = Rtl::Supports<IVKTRunSegment>(segment);
    // Other acquisition modes keep the slope the user gave them.
    if (!plate || plate->GetAcquisitionMode() != amContinuous) return;
    plate->SetSlope(DoCalculateSlope(plate->GetAcqPerDegree(), plate->GetMaxSlope()));
}

void TVKTRunProgramList::RecalculateContinuousSlopes() {
    // Used when the detection format changes, since a different total integration time affects
    // every continuous segment outside quantification programs.
    for (std::int32_t p = 0; p < GetCount(); ++p) {
        Intf<BaseModel::IEMRunProgram> program = GetPrograms(p);
        if (!program || program->GetAnalysisMode() == Quantification) continue;
        Intf<BaseModel::IEMRunSegmentList> segments = program->GetSegments();
        Intf<BaseModel::IEMList> list = segments ? Rtl::Supports<BaseModel::IEMList>(segments) : nullptr;
        for (std::int32_t s = 0; list && s < list->GetCount(); ++s) RecalculateSlope(segments->GetSegments(s).get());
    }
}

// Sorts a change by its target, after the base has handled it. A container change adjusts the
// sample limit and volume, a change in a continuous segment recalculates that segment alone, and a
// format change recalculates all programs. The first two cases return early, so only one of the
// three reactions happens per call.
void TVKTRunProgramList::DoModified(IEMRoot* target, const std::string& propertyName,
                                    BaseModel::TModificationType type) {
    TATRunProgramList::DoModified(target, propertyName, type);
    if (!target) return;
    Intf<BaseModel::IEMContainer> container = GetContainer();
    // The container is asked for IEMRoot first, so that two pointers of the same interface are
    // compared.
    if (container && Rtl::Supports<IEMRoot>(container).get() == target) {
        SetMaxPositionsToSeek(container->GetSampleCount());
        EnforceValidSampleVolume();
        return;
    }
    Intf<IVKTRunSegment> segment = Rtl::Supports<IVKTRunSegment>(target);
    // Switching a segment to continuous counts as well as editing its readings, because its slope
    // was not derived from them until then.
    if (segment && (propertyName == "AcqPerDegree" || propertyName == "AcquisitionMode") &&
        segment->GetAcquisitionMode() == amContinuous) {
        Intf<BaseModel::IEMRunProgram> program = FindProgramWithSegment(segment.get());
        if (program && program->GetAnalysisMode() != Quantification) RecalculateSlope(segment.get());
        return;
    }
    Intf<BaseModel::IDetectionFormat> format = GetDetectionFormat();
    // Choosing another default format has the same effect as editing the current one: both can
    // change the total integration time.
    if (propertyName == "DefFormatNdx" || propertyName == "DefFormatName" ||
        (format && Rtl::Supports<IEMRoot>(format).get() == target))
        RecalculateContinuousSlopes();
}

void TVKTRunProgramList::DoClear(bool notify, bool deep) {
    TATRunProgramList::DoClear(notify, deep);
    // Both fields are reset directly, without the notifications that their setters would send.
    FPlateID.clear();
    FSampleVolume = 0;
}

void TVKTRunProgramList::Assign(Rtl::TPersistent* source) {
    TATRunProgramList::Assign(source);
    // Plate ID and volume are copied only from another plate list. A list of a different type
    // contributes just its base part.
    if (auto* src = dynamic_cast<TVKTRunProgramList*>(source)) {
        FPlateID = src->FPlateID;
        FSampleVolume = src->FSampleVolume;
    }
}

void TVKTRunProgramList::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TATRunProgramList::SaveToStream(writer, owner);
    writer->WriteInteger(FSampleVolume, "SampleVolume");
    // The plate ID is left out when option 16 is set on the writer. LoadFromStream tests the same
    // option on its reader, so the two conditions must be changed together.
    if (!writer->OptionsAreSet(BaseRuntime::TQblStreamOptions(16))) writer->WriteString(FPlateID, "PlateID");
}

// Restores the block according to the stream version and then the list's own values. Versions
// above 4 need no block repair here. The block is obtained after the base has loaded, so that the
// container it refers to is the current one.
void TVKTRunProgramList::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                        std::uint16_t version) {
    TATRunProgramList::LoadFromStream(reader, owner, version);
    const bool withoutIdentity = reader->OptionsAreSet(BaseRuntime::TQblStreamOptions(16));
    Intf<intVKTExpModel::IVKTBlockType> block = GetBlockType();
    if (version == 4) {
        // The base took the block-type object of these streams; a template of that time left out its grid.
        if (block && withoutIdentity && (block->GetColCount() == 0 || block->GetRowCount() == 0)) {
            // One missing dimension is enough to set both. The result is 24 columns by 16 rows,
            // which is 384 positions.
            block->SetColCount(24);
            block->SetRowCount(16);
        }
    } else if (version < 4) {
        // Still older streams name one of a fixed set of blocks.
        const auto legacy = static_cast<intVKTDevice::TLegacyVKTBlockType>(reader->ReadEnum(
            Rtl::TypeInfo<intVKTDevice::TLegacyVKTBlockType>(), "BlockType", intVKTDevice::bt384TC5));
        // An old name is resolved through the extension's block type list, so the lookup can fail
        // and give null even for a value other than btNone.
        Intf<intVKTExpModel::IVKTBlockType> known =
            legacy == intVKTDevice::btNone ? nullptr : LookupLegacyBlockType(legacy);
        // The known block is copied into the existing container instead of replacing it, so
        // references to the container stay valid. If no block is known, the container is cleared,
        // so that it does not keep data from an earlier state.
        if (block) {
            auto* target = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(block)->GetObject());
            auto* source = known ? dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(known)->GetObject()) : nullptr;
            if (target && source)
                target->Assign(source);
            else
                Rtl::As<IEMRoot>(block)->Clear(false, true);
        }
    }
    // The present value serves as the default, for the volume here and for the plate ID below.
    FSampleVolume = reader->ReadInteger("SampleVolume", FSampleVolume);
    if (!withoutIdentity) FPlateID = reader->ReadString("PlateID", FPlateID);
}

namespace {
// The thermocycler segment of a run segment.
void AssignSegment(IEMRunSegment* source, DeviceModel::intXRL::ISegment* dest) {
    // For a continuous plate segment this passes 0, because GetHold hides the stored hold time in
    // that mode.
    dest->SetHold(source->GetHold());
    dest->SetRampRate(source->GetSlope());
    dest->SetStepDelay(source->GetStepDelay());
    dest->SetStepSize(source->GetStepSize());
    dest->SetTarget(source->GetTarget());
    dest->SetTarget2(source->GetTarget2());
    Intf<DeviceModel::intATInstrument::IATRunSegment> at = Rtl::Supports<DeviceModel::intATInstrument::IATRunSegment>(source);
    // A segment without the IATRunSegment interface is treated as having no acquisition.
    const std::int32_t mode = at ? at->GetAcquisitionMode() : amNone;
    // Only the three modes named here are passed on by cast. Any other number becomes amNone, so
    // that the device never receives a mode from outside this set.
    dest->SetAcquisitionMode(mode == amSingle || mode == amContinuous || mode == amStep
                                 ? static_cast<DeviceModel::intXRL::TTCAcquisitionMode>(mode)
                                 : amNone);
    Intf<intVKTDevice::IVKTSegment> plateDest = Rtl::Supports<intVKTDevice::IVKTSegment>(dest);
    Intf<IVKTRunSegment> plateSource = Rtl::Supports<IVKTRunSegment>(source);
    // The readings per degree travel only when both sides are plate segments. Otherwise the ramp
    // rate already set above has to do.
    if (plateDest && plateSource) plateDest->SetAcqPerDegree(plateSource->GetAcqPerDegree());
}
} // namespace

// Rebuilds the destination from nothing, so a second call leaves no doubled programs. Each program
// gets its name, cycles and segments, then measuring mode and channels if it is a plate program,
// and is added when complete. The same set of channels from the current detection format is
// repeated in each plate program.
void TVKTRunProgramList::AssignToDevicePrograms(DeviceModel::intXRL::IProgramsList* destination) {
    destination->GetItems()->Clear();
    Intf<intVKTExpModel::IVKTDetectionFormat> plateFormat = GetVKTDetectionFormat();
    // Two views of one format are needed below: the channel list gives the items, the general list
    // their number.
    Intf<BaseModel::IDetectionFormat> format = GetDetectionFormat();
    Intf<BaseModel::IChannelList> channels = format ? Rtl::Supports<BaseModel::IChannelList>(format) : nullptr;
    Intf<BaseModel::IEMList> channelList = format ? Rtl::Supports<BaseModel::IEMList>(format) : nullptr;
    for (std::int32_t p = 0; p < GetCount(); ++p) {
        Intf<BaseModel::IEMRunProgram> source = GetPrograms(p);
        Intf<DeviceModel::intXRL::IProgram> program = destination->CreateProgram();
        program->SetName(Rtl::As<BaseStore::IEMNamedObject>(source)->GetName());
        program->SetCycles(source->GetCycles());
        const std::string mode = source->GetAnalysisMode();
        Intf<intVKTDevice::IVKTProgram> plate = Rtl::Supports<intVKTDevice::IVKTProgram>(program);
        if (plate) plate->SetAnalysisMode(intVKTDevice::StrToAnalysisMode(mode));
        program->GetSegments()->Clear();
        Intf<BaseModel::IEMRunSegmentList> segments = source->GetSegments();
        Intf<BaseModel::IEMList> segmentList = segments ? Rtl::Supports<BaseModel::IEMList>(segments) : nullptr;
        // AddSegment both creates and appends the segment, so nothing is added here, unlike the
        // program itself further down.
        for (std::int32_t s = 0; segmentList && s < segmentList->GetCount(); ++s)
            AssignSegment(segments->GetSegments(s).get(), program->AddSegment().get());
        if (plate) {
            if (plateFormat) plate->SetMeasuringMode(plateFormat->GetMeasuringMode());
            // The loop runs over the whole channel list, not just the active channels that the
            // simulation uses. CreateLogicalChannel appends each new channel to the program
            // itself.
            for (std::int32_t c = 0; channels && channelList && c < channelList->GetCount(); ++c) {
                Intf<BaseModel::IChannel> channel = channels->GetChannelItems(c);
                Intf<intVKTDevice::ILogicalChannel> logical = plate->CreateLogicalChannel();
                // The two interfaces share no copy method, so the copy goes through the objects
                // behind them. If either is no TPersistent, the logical channel keeps its initial
                // settings.
                auto* channelObject = dynamic_cast<Rtl::TPersistent*>(channel.get());
                auto* logicalObject = dynamic_cast<Rtl::TPersistent*>(logical.get());
                if (channelObject && logicalObject) logicalObject->Assign(channelObject);
                // The factor is set after Assign so that the copy cannot overwrite it. Melting and
                // color compensation programs take the channel's melt factor and quantification
                // takes its quant factor. In other modes the factor stays as Assign left it.
                if (Intf<intVKTExpModel::IVKTChannel> vkt = Rtl::Supports<intVKTExpModel::IVKTChannel>(channel)) {
                    if (mode == "Melting Curves" || mode == "Color Compensation")
                        logical->SetDynamicFactor(vkt->GetMeltFactor());
                    else if (mode == Quantification)
                        logical->SetDynamicFactor(vkt->GetQuantFactor());
                }
                logical->SetQuantificationSignal(intVKTDevice::hqsDecreasing);
            }
        }
        destination->GetItems()->Add(program.get());
    }
    // Only a plate list has a place for the volume. Another destination still gets its programs.
    if (Intf<intVKTDevice::IVKTProgramsList> plateList = Rtl::Supports<intVKTDevice::IVKTProgramsList>(destination))
        plateList->SetSampleVolume(FSampleVolume);
}

// The base check always runs, so its reasons are collected even when the block comparison refuses
// the template. A matching block cannot turn a refusal by the base into consent.
bool TVKTRunProgramList::CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    const bool result = TATRunProgramList::CanApplyTemplate(aTemplate, reasons);
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<intVKTExpModel::IVKTRunProgramList> other =
        object ? Rtl::Supports<intVKTExpModel::IVKTRunProgramList>(object) : nullptr;
    Intf<intVKTExpModel::IVKTBlockType> mine = GetBlockType();
    Intf<intVKTExpModel::IVKTBlockType> theirs = other ? other->GetBlockType() : nullptr;
    // Blocks are compared by sample count alone. A 384 position block refuses a template for 96,
    // while two different types with 384 positions match. A missing block counts as 0.
    auto samplesOf = [](const Intf<intVKTExpModel::IVKTBlockType>& block) {
        Intf<BaseModel::IEMContainer> c = block ? Rtl::Supports<BaseModel::IEMContainer>(block) : nullptr;
        return c ? c->GetSampleCount() : 0;
    };
    if (other && samplesOf(mine) == samplesOf(theirs)) return result;
    // The reasons list is optional. The empty entry separates this message from later ones.
    if (reasons) {
        reasons->Add(other ? "Template is for a different sized instrument block."
                           : "Template is for a different type of instrument.");
        reasons->Add("");
    }
    return false;
}

// The list's own model extension comes first, and the service manager is asked only when that
// gives nothing. The result may still be null.
Intf<intVKTExpModel::IVKTExpModelExtension> TVKTRunProgramList::PlateExtension() {
    Intf<intVKTExpModel::IVKTExpModelExtension> extension =
        Rtl::Supports<intVKTExpModel::IVKTExpModelExtension>(GetModelExtension());
    // A list outside an experiment has no link: the running plate extension answers.
    if (!extension && BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko())
            if (Intf<BaseRuntime::IServiceManager> manager = nelko->GetServiceManager())
                extension = Rtl::Supports<intVKTExpModel::IVKTExpModelExtension>(
                    manager->GetService(intVKTExpModel::IVKTExpModelExtension::IID));
    return extension;
}

// Each link of the chain may be missing, and any gap gives null in place of an error.
Intf<intVKTExpModel::IVKTBlockType> TVKTRunProgramList::LookupBlockType(const std::string& aId) {
    Intf<intVKTExpModel::IVKTExpModelExtension> extension = PlateExtension();
    Intf<intVKTExpModel::IBlockTypeContainer> container = extension ? extension->GetBlockTypeContainer() : nullptr;
    Intf<intVKTExpModel::IBlockTypeList> list = container ? container->GetBlockTypes() : nullptr;
    return list ? list->ById(aId) : nullptr;
}

Intf<intVKTExpModel::IVKTBlockType> TVKTRunProgramList::LookupLegacyBlockType(intVKTDevice::TLegacyVKTBlockType aType) {
    // The name of the enum value is the ID to look up, so bt384TC5 is searched as the text
    // "bt384TC5".
    return LookupBlockType(Rtl::GetEnumName(Rtl::TypeInfo<intVKTDevice::TLegacyVKTBlockType>(), aType));
}

// The flag tells a real change time of 0 from a missing extension, which also returns 0.
// DoContinuousAcqSegment needs the difference, while AddAllAcquisitions simply goes on with 0.
double TVKTRunProgramList::FilterChangeTime(bool& hasExtension) {
    Intf<intVKTExpModel::IVKTExpModelExtension> extension = PlateExtension();
    hasExtension = static_cast<bool>(extension);
    return extension ? extension->GetAverageFilterPosChangeTime() : 0.0;
}

// Simulates one reading of all active channels from the given time and temperature. Without a
// plate format there are no channels, and only the closing temperature point is added.
void TVKTRunProgramList::AddAllAcquisitions(TAcqData& d, double x, double y) {
    d.Time = x;
    d.Temp = y;
    bool hasExtension = false;
    const double change = FilterChangeTime(hasExtension);
    Intf<BaseModel::IChannelList> channels =
        GetVKTDetectionFormat() ? Rtl::Supports<BaseModel::IChannelList>(GetDetectionFormat()) : nullptr;
    const std::int32_t active = channels ? channels->GetActiveCount() : 0;
    for (std::int32_t c = 0; c < active; ++c) {
        Intf<intVKTExpModel::IVKTChannel> ch = Rtl::Supports<intVKTExpModel::IVKTChannel>(channels->GetActiveItems(c));
        // Integration times are in milliseconds and the change time is in seconds. A channel of
        // 500 ms with a change time of 0.3 s takes 0.8 s.
        const double dt = (ch ? ch->GetIntegrationTime() / 1000.0 : 0.0) + change;
        AddAcquisition(d, d.Time, d.Temp, dt);
    }
    AddTempChangePoint(d);
}

// Simulates the readings taken during a ramp. It first settles the rate, then works out when the
// ramp reaches its target, and finally steps through the active channels, moving time and
// temperature along together.
void TVKTRunProgramList::DoContinuousAcqSegment(TAcqData& d) {
    Intf<IVKTRunSegment> segment = Rtl::Supports<IVKTRunSegment>(d.Segment);
    // Uses the same formula as RecalculateSlope, so the simulated ramp agrees with the slope in
    // the model. Quantification programs keep the rate that was passed in.
    if (d.ProgramAnalysisMode != Quantification && segment && segment->GetAcquisitionMode() == amContinuous)
        d.Rate = DoCalculateSlope(segment->GetAcqPerDegree(), segment->GetMaxSlope());
    const double s = d.Rate;
    // A rate this close to zero would make the division below meaningless, so no readings are
    // simulated.
    if (std::fabs(s) < 0.001) return;
    // The moment the ramp ends: from 60 to 95 degrees at a rate of 2 it lies 17.5 s after the
    // present time.
    const double end = std::fabs(d.CycleTarget - d.Temp) / s + d.Time;
    bool hasExtension = false;
    const double change = FilterChangeTime(hasExtension);
    Intf<intVKTExpModel::IVKTDetectionFormat> format = GetVKTDetectionFormat();
    Intf<BaseModel::IChannelList> channels = format ? Rtl::Supports<BaseModel::IChannelList>(format) : nullptr;
    Intf<BaseModel::IEMList> channelList = format ? Rtl::Supports<BaseModel::IEMList>(format) : nullptr;
    if (!hasExtension || !channels || !channelList || channelList->GetCount() < 1 || channels->GetActiveCount() < 1)
        return;
    const double total = format->GetTotalIntegrationTime() / 1000.0;
    // Fixed before the loop, since d.Temp moves with each reading. The rate has no sign of its own
    // here, so the direction must come from this flag.
    const bool up = d.CycleTarget >= d.Temp;
    // A new pass over the channels begins only while the total integration time still fits in
    // before the end of the ramp.
    while (total + d.Time < end) {
        for (std::int32_t c = 0; c < channels->GetActiveCount(); ++c) {
            Intf<intVKTExpModel::IVKTChannel> ch = Rtl::Supports<intVKTExpModel::IVKTChannel>(channels->GetActiveItems(c));
            const double dt = (ch ? ch->GetIntegrationTime() / 1000.0 : 0.0) + change;
            // A step of 0.5 s at a rate of 2 moves the temperature by 1 degree, upward or
            // downward. The loop has then advanced the clock itself, which is why the acquisition
            // is added with a duration of 0.
            d.Time += dt;
            d.Temp += up ? dt * s : -dt * s;
            AddAcquisition(d, d.Time, d.Temp, 0.0);
            AddTempChangePoint(d);
        }
    }
}

// Fits a new run to its block and instrument after the base has set it up. The first segment of
// the first program takes its ramp from the block, and detection formats that the instrument's
// filters cannot serve are removed.
void TVKTRunProgramList::DoInitializeNew(Rtl::IInterface* instrument) {
    TATRunProgramList::DoInitializeNew(instrument);
    Intf<intVKTExpModel::IVKTBlockType> block = GetBlockType();
    Intf<BaseModel::IEMRunProgram> first = GetCount() > 0 ? GetPrograms(0) : nullptr;
    Intf<BaseModel::IEMRunSegmentList> segments = first ? first->GetSegments() : nullptr;
    Intf<BaseModel::IEMList> segmentList = segments ? Rtl::Supports<BaseModel::IEMList>(segments) : nullptr;
    if (block && segmentList && segmentList->GetCount() > 0) {
        Intf<IEMRunSegment> segment = segments->GetSegments(0);
        segment->SetSlope(block->GetRampRateMaxUp());
        segment->SetMaxSlope(block->GetRampRateMaxUp());
        segment->SetMinSlope(1);
        segment->SetHold(1);
    }
    Intf<DeviceModel::intZDInstrument::IEMInstrument> instr =
        instrument ? Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrument>(instrument) : nullptr;
    Intf<BaseModel::IDetectionFormatList> formats = GetDetectionFormats();
    Intf<BaseModel::IEMList> formatList = formats ? Rtl::Supports<BaseModel::IEMList>(formats) : nullptr;
    // Without an instrument there are no filters to compare with, so all formats stay.
    if (!instr || !formatList) return;
    Intf<DeviceModel::intZDInstrument::IEMFilterList> ex = instr->GetExcitationFilters();
    Intf<DeviceModel::intZDInstrument::IEMFilterList> em = instr->GetEmissionFilters();
    // A missing filter list counts as an empty set of wavelengths, and the formats are still
    // checked against it.
    const BaseModel::TWavelengthArray exWl = ex ? ex->GetWavelengths() : BaseModel::TWavelengthArray{};
    const BaseModel::TWavelengthArray emWl = em ? em->GetWavelengths() : BaseModel::TWavelengthArray{};
    // Remembered before any format is deleted, so that the choice can be restored afterwards.
    const std::string defaultName = formats->GetDefaultFormatName();
    // Counting down keeps the remaining indexes valid, because deleting an entry shifts only those
    // behind it.
    for (std::int32_t i = formatList->GetCount() - 1; i >= 0; --i) {
        Intf<BaseModel::IDetectionFormat> f = formats->GetFormatItems(i);
        if (f && !f->FiltersCompatible(exWl, emWl)) formatList->Delete(i);
    }
    // The former default is set again only if its format is still in the list. If it was removed,
    // the default name is not touched here.
    for (std::int32_t i = 0; i < formatList->GetCount(); ++i)
        if (Intf<BaseModel::IDetectionFormat> f = formats->GetFormatItems(i);
            f && f->GetName() == defaultName) {
            formats->SetDefaultFormatName(defaultName);
            break;
        }
}

// ---- TVKTRunProtocol

Intf<DeviceModel::intZDInstrument::IEMRunProgramList> TVKTRunProtocol::CreateRunProgramList() {
    return Rtl::As<DeviceModel::intZDInstrument::IEMRunProgramList>(
        RunModel()->CreateObject(&TVKTRunProgramList::StaticClass(), AsEMRoot(), ""));
}

namespace {
// Static objects that register the four classes during static initialization.
const Rtl::TClassRegistrar RegisterSegment(TVKTRunSegment::StaticClass());
const Rtl::TClassRegistrar RegisterProgram(TVKTRunProgram::StaticClass());
const Rtl::TClassRegistrar RegisterProgramList(TVKTRunProgramList::StaticClass());
const Rtl::TClassRegistrar RegisterProtocol(TVKTRunProtocol::StaticClass());
// Pairs each string ID with its display name, category and class. An ID that is already in use
// elsewhere must not be altered lightly, because it is the text by which the class is known.
const BaseModel::TModelClassIdsRegistrar RunClassIds({
    {"VKTRunSegment", "VKT Run Segment", "Other", &TVKTRunSegment::StaticClass()},
    {"VKTRunProgram", "VKT Run Program", "Other", &TVKTRunProgram::StaticClass()},
    {"VKTRunProgramList", "VKT Run Programs", "Run", &TVKTRunProgramList::StaticClass()},
    {"VKTProtocol", "VKT Run Protocol", "Protocol", &TVKTRunProtocol::StaticClass()},
});
} // namespace

} // namespace VKTModel::impVKTRun
