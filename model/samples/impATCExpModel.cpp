/*
 * Implements acquisition records that carry a gain per channel, and the experiment object that
 * keeps its sample list in step with the run's limit on positions to seek. The records extend the
 * base fluorescence record by appending gains to its stream, columns and field references, in the
 * same order. The experiment listens for changes: a change of the sample list sets the limit, and
 * a change of the limit sets the sample info count. A shared flag stops one update from setting
 * off the other.
 */
#include "model/samples/impATCExpModel.h"

#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace BaseModel {

using BaseRuntime::IQblStreamReader;
using BaseRuntime::IQblStreamWriter;
using Rtl::Intf;

// ---- Gain-carrying records

namespace intATCExpModel {

// Divides the raw reading by the channel's gain: raw 500 with gain 2 gives 250. A gain of 0 means
// none is set and returns the raw 500. An index out of range gives 0.0 here, while GetGain and
// SetGain raise ERangeError.
double TATAcquisition::GetFluor(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(FGains.size())) return 0.0;
    const double raw = GetRawFluor(i);
    const double gain = FGains[static_cast<std::size_t>(i)];
    return gain != 0.0 ? raw / gain : raw;
}

double TATAcquisition::GetGain(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(FGains.size())) throw Rtl::ERangeError("Range check error");
    return FGains[static_cast<std::size_t>(i)];
}

void TATAcquisition::SetGain(std::int32_t i, double value) {
    if (i < 0 || i >= static_cast<std::int32_t>(FGains.size())) throw Rtl::ERangeError("Range check error");
    FGains[static_cast<std::size_t>(i)] = value;
}

// The base class sets the count first and it is then read back. Existing gains are kept when the
// record grows, and new channels start at 0.0, which GetFluor treats as no gain.
void TATAcquisition::SetChannelCount(std::int32_t n) {
    const std::int32_t before = GetChannelCount();
    T8ByteFluorAcquisition::SetChannelCount(n);
    if (n != before || static_cast<std::int32_t>(FGains.size()) != GetChannelCount())
        FGains.resize(static_cast<std::size_t>(GetChannelCount()), 0.0);
}

void TATAcquisition::Assign(BaseRuntime::TEmbeddedObject* source) {
    T8ByteFluorAcquisition::Assign(source);
    // Gains are taken over only from a TATRWAcquisition; with another source the present ones
    // stay. The resize after it restores one gain per channel in either case.
    if (auto* rw = dynamic_cast<TATRWAcquisition*>(source)) FGains = rw->Gains();
    FGains.resize(static_cast<std::size_t>(GetChannelCount()), 0.0);
}

void TATAcquisition::LoadFromStream(Rtl::TStream* stream) {
    T8ByteFluorAcquisition::LoadFromStream(stream);
    // No count is stored with the gains: as many 8-byte values are read as FGains holds after the
    // base part is loaded. Its size must therefore match what was saved.
    if (!FGains.empty()) stream->ReadBuffer(FGains.data(), static_cast<std::int64_t>(FGains.size() * 8));
}

void TATAcquisition::SaveToStream(Rtl::TStream* stream) {
    T8ByteFluorAcquisition::SaveToStream(stream);
    if (!FGains.empty()) stream->WriteBuffer(FGains.data(), static_cast<std::int64_t>(FGains.size() * 8));
}

// The gain columns follow the base columns and are numbered from 1, so channel 0 is "Gain1".
// GetFieldRefs must keep the same order.
TAcqColInfoDynArray TATAcquisition::GetColumnInfoArray() const {
    TAcqColInfoDynArray info = T8ByteFluorAcquisition::GetColumnInfoArray();
    for (std::int32_t i = 0; i < GetChannelCount(); ++i) info.push_back({"Gain" + std::to_string(i + 1), 8});
    return info;
}

void TATAcquisition::GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) {
    T8ByteFluorAcquisition::GetFieldRefs(refs, count);
    // The references point into FGains itself, so a resize of the gains can invalidate them. Count
    // enters as the next free index and leaves past the last gain.
    for (std::size_t i = 0; i < FGains.size(); ++i) refs[static_cast<std::size_t>(count) + i] = &FGains[i];
    count += static_cast<std::int32_t>(FGains.size());
}

// Sets the gain to 1.0 so that GetFluor returns the given value unchanged, as value / 1.0.
void TATRWAcquisition::OverrideCalculatedFluor(std::int32_t i, double value) {
    SetGain(i, 1.0);
    SetRawFluor(i, value);
}

} // namespace intATCExpModel

// ---- Acquisition model objects

void TATAcquisition::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMAcquisition::SaveToStream(writer, owner);
    writer->WriteInteger(FRotorPos, "RotorPos");
}

void TATAcquisition::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMAcquisition::LoadFromStream(reader, owner, version);
    FRotorPos = reader->ReadInteger("RotorPos", 0);
}

// ---- TATExperiment

void TATExperiment::Constructed() {
    // The list is created before the inherited step, so it already exists when that step runs.
    FSamples = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("SampleList", AsEMRoot(), ""));
    TEMNamedObject::Constructed();
}

void TATExperiment::BeforeDestruction() {
    // The samples are cleared while this object is still whole, before the inherited teardown.
    if (FSamples) FSamples->Clear(false, false);
    TEMNamedObject::BeforeDestruction();
}

void TATExperiment::SetRun(IBaseRun* run) {
    FRun = run;
    // Hooks the run into this object's change notifications; a null run is only stored, and
    // SeekInfo then answers null.
    if (Intf<IEMRoot> root = run ? Rtl::Supports<IEMRoot>(Intf<IBaseRun>(run)) : nullptr) SetupChildModification(root.get());
}

// Follows run, protocol and program list, and returns null as soon as one link is absent or the
// list does not support the interface. Callers must test the result.
Intf<IATRunSeekInfo> TATExperiment::SeekInfo() {
    if (!FRun) return nullptr;
    Intf<IBaseRunProtocol> protocol = FRun->GetProtocol();
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? Rtl::Supports<IATRunSeekInfo>(programs) : nullptr;
}

// Runs a step with FSynchronising set, so changes the step causes are not answered by a second
// update. A nested call returns without running its step. The flag is cleared on an exception too,
// otherwise synchronising would stay off for good.
template <class F>
void TATExperiment::Synchronise(F&& step) {
    if (FSynchronising) return;
    FSynchronising = true;
    try {
        step();
    } catch (...) {
        FSynchronising = false;
        throw;
    }
    FSynchronising = false;
}

void TATExperiment::GrowPositions() {
    Synchronise([&] {
        // Sets the limit to the exact number of samples, so it also lowers it after a deletion:
        // going from 5 samples to 4 sets 4.
        if (Intf<IATRunSeekInfo> seek = SeekInfo()) seek->SetMaxPositionsToSeek(FSamples ? FSamples->GetCount() : 0);
    });
}

// The opposite direction to GrowPositions: the run's limit is passed on to the sample info count.
void TATExperiment::FollowPositions() {
    Synchronise([&] {
        Intf<IATRunSeekInfo> seek = SeekInfo();
        if (seek && FInfo) FInfo->SetSampleInfoCount(seek->GetMaxPositionsToSeek());
    });
}

bool TATExperiment::IsSampleList(Rtl::TObject* obj) {
    Intf<BaseRuntime::IVodRoot> list = FSamples ? Rtl::Supports<BaseRuntime::IVodRoot>(FSamples) : nullptr;
    // Compares the underlying objects, since different interface pointers can belong to the same
    // object.
    return obj && list && list->GetObject() == obj;
}

void TATExperiment::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                      TModificationType type) {
    TEMNamedObject::OnModifiedHandler(sender, target, propertyName, type);
    // The inherited handler has already run, so a change made during synchronising is still passed
    // to it and only the answer below is skipped.
    if (FSynchronising) return;
    switch (type) {
    case mtInsert:
    case mtDeleted:
        if (propertyName == "Items" && IsSampleList(sender)) GrowPositions();
        break;
    case mtUpdate:
        if (propertyName == "MaxPositionsToSeek") FollowPositions();
        break;
    case mtTemplateApplied:
        // A template applied to the sample list makes the samples lead; applied to another target,
        // or with none given, the run's limit leads.
        if (target && IsSampleList(target->GetObject()))
            GrowPositions();
        else
            FollowPositions();
        break;
    default: break;
    }
}

void TATExperiment::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::As<BaseRuntime::IQblStreamable>(FSamples).get(), owner, "Samples");
}

void TATExperiment::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    reader->ReadObject(Rtl::As<BaseRuntime::IQblStreamable>(FSamples).get(), owner, "Samples");
    Intf<IATRunSeekInfo> seek = SeekInfo();
    const std::int32_t samples = FSamples ? FSamples->GetCount() : 0;
    // The larger side wins after loading. With a limit of 2 and 5 samples the limit is raised to
    // 5; with a limit of 8 and 5 samples the sample info count becomes 8. Without seek info
    // neither is changed.
    if (seek && seek->GetMaxPositionsToSeek() < samples)
        GrowPositions();
    else
        FollowPositions();
}

namespace {
// These objects register the two classes during static initialisation, with no call needed from
// elsewhere.
const Rtl::TClassRegistrar RegisterATSampleClass(TATSample::StaticClass());
const Rtl::TClassRegistrar RegisterATExperimentClass(TATExperiment::StaticClass());
} // namespace

} // namespace BaseModel
