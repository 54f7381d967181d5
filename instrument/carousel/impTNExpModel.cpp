/*
 * Supplies the carousel family's part of the experiment model: an extension that announces the
 * detector and the instrument subclasses when it is loaded, and the experiment, run, protocol,
 * program and segment objects that add family settings to the common base classes. Parents create
 * their parts through the model service. While a run measures, new rows of its raw table are
 * appended to the acquisition store, and the finish loads that table again as a whole. The default
 * subclass is shared between the extension and the program lists under a mutex.
 */
#include "instrument/carousel/impTNExpModel.h"

#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intATCExpModel.h"
#include "model/uModelClassIds.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace TNModel {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;

namespace {
// Guards the cell below; loading, unloading and TNDefaultSubClass take it around their access.
std::mutex DefaultLock;
// A static inside a function is built on first use, so the cell does not depend on the order in
// which static objects of different source files are initialised.
Intf<ITNInstrumentSubClass>& DefaultCell() {
    static Intf<ITNInstrumentSubClass> cell;
    return cell;
}
} // namespace

// The result is copied while the lock is held, so the caller has a reference of its own even if
// DoUnloading empties the cell right after. It is null before DoLoaded has filled the cell and
// after unloading.
Intf<ITNInstrumentSubClass> TNDefaultSubClass() {
    std::lock_guard<std::mutex> lock(DefaultLock);
    return DefaultCell();
}

void TTNExpModelExtension::AfterConstruction() {
    TExpModelExtension::AfterConstruction();
    FVersionDescription = "TNS4 Experiment Model";
}

// Without a "Run" folder no ID is required. With one, "1" is passed as the default value, and only
// the exact text "1" counts as yes; a value such as "true" gives false.
bool TTNExpModelExtension::GetCarouselIdRequired() {
    Intf<BaseRuntime::IVodConfigFolder> config = GetConfiguration();
    Intf<BaseRuntime::IVodConfigFolder> run = config ? config->GetFolderByName("Run") : nullptr;
    if (!run) return false;
    return run->DefaultValueByName("CarouselIdRequired", "1") == "1";
}

std::string TTNExpModelExtension::LookupCmdComment(std::int32_t aCommand, TProcType aProcType) {
    TTNCmdCommentGenerator generator;
    return generator.GenerateComment(aCommand, aProcType);
}

// The name has to agree with the identifier entered for TTNExperiment in ExperimentClassIds at the
// end of the file; the same holds for "TNSample" below.
Intf<BaseRuntime::IObjectClass> TTNExpModelExtension::GetExperimentObjectClass() {
    return BaseRuntime::Schema()->FindObjectClass("TNExperiment");
}
Intf<BaseRuntime::IObjectClass> TTNExpModelExtension::GetInstrumentObjectClass() {
    return BaseRuntime::Schema()->FindObjectClass("TNInstrument");
}
Intf<BaseRuntime::IObjectClass> TTNExpModelExtension::GetSampleObjectClass() {
    return BaseRuntime::Schema()->FindObjectClass("TNSample");
}

// Announces the family to the instrument manager. If the instrument service is not loaded, only
// the base part runs and the shared default subclass is not set.
void TTNExpModelExtension::DoLoaded() {
    TExpModelExtension::DoLoaded();
    if (!InstrumentServiceIsLoaded()) return;
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMInstrumentDetector> detector = Rtl::Supports<IEMInstrumentDetector>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TTNInstrumentDetector::StaticClass(), nullptr,
                                                             "Thermion Instrument Detector"));
    detector->SetPriority(0);
    manager->AddDetector(detector.get());
    // One subclass to create; the major version is 1 for each row and is therefore not listed.
    struct TRow {
        const char* Name;
        Rtl::TClass Class;
        std::int32_t Minor;
        std::int32_t Channels;
    };
    // The order matters, because the last row becomes the default subclass. "TN 1.3" and "TN PT2"
    // share class, version 1.3 and six channels and differ only in name.
    const TRow rows[] = {{"TN 1.1", &TTN11InstrumentSubClass::StaticClass(), 1, 3},
                         {"TN 1.2", &TTNInstrumentSubClass::StaticClass(), 2, 3},
                         {"TN 1.3", &TTN13InstrumentSubClass::StaticClass(), 3, 6},
                         {"TN PT2", &TTN13InstrumentSubClass::StaticClass(), 3, 6},
                         {"TN 1.3 0S", &TTN130SeriesInstrSubClass::StaticClass(), 3, 6}};
    Intf<ITNInstrumentSubClass> last;
    for (const TRow& row : rows) {
        Intf<BaseModel::IEMRoot> object = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(row.Class, nullptr, row.Name);
        Intf<IEMInstrumentSubClass> sub = Rtl::As<IEMInstrumentSubClass>(object);
        sub->SetMajorVersion(1);
        sub->SetMinorVersion(row.Minor);
        sub->SetChannels(row.Channels);
        // Only "TN 1.1" is told that it has no lid lock; the other rows keep what their class
        // sets.
        if (std::string(row.Name) == "TN 1.1") Rtl::As<ITNInstrumentSubClass>(sub)->SetHasLidLock(false);
        manager->GetInstrumentSubClasses()->Add(object.get(), true);
        last = Rtl::As<ITNInstrumentSubClass>(sub);
    }
    {
        // The lock covers just the assignment; the objects were created and handed to the manager
        // without it.
        std::lock_guard<std::mutex> lock(DefaultLock);
        DefaultCell() = last;
    }
    // A subclass provided by the user keeps its place as the manager's default. The shared cell
    // above is filled in either case.
    if (!manager->GetUserIsProvidingInstrSubClass())
        manager->SetDefInstrumentSubClass(Rtl::As<IEMInstrumentSubClass>(last).get());
}

// Gives up the shared reference, so that the static cell does not keep the subclass alive after
// the extension has gone. TNDefaultSubClass returns null from here on.
void TTNExpModelExtension::DoUnloading() {
    TExpModelExtension::DoUnloading();
    std::lock_guard<std::mutex> lock(DefaultLock);
    DefaultCell() = nullptr;
}

// ---- The family's experiment, run and run programs

namespace {

// Null when the system is not installed or has no instance; both lookups below test for that.
Intf<BaseRuntime::IServiceManager> Services() {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko()) return nelko->GetServiceManager();
    return nullptr;
}

// The first loaded service that is a model extension; the service manager's missing-service error without one.
Intf<BaseModel::IExpModelExtension> RequireExtension() {
    Intf<BaseRuntime::IServiceManager> manager = Services();
    Intf<BaseModel::IExpModelExtension> extension =
        manager ? Rtl::Supports<BaseModel::IExpModelExtension>(manager->FindService(BaseModel::IExpModelExtension::IID))
                : nullptr;
    // Reached without a service manager as well as without a fitting service, so callers may use
    // the result unchecked.
    if (!extension) throw Rtl::Exception("No loaded service offers the experiment model extension!");
    return extension;
}

// Unlike RequireExtension, this gives null instead of throwing; the callers then go on without the
// family's checks.
Intf<ITNExpModelExtension> FamilyExtension() {
    Intf<BaseRuntime::IServiceManager> manager = Services();
    return manager ? Rtl::Supports<ITNExpModelExtension>(manager->FindService(ITNExpModelExtension::IID)) : nullptr;
}

// Creates an object with an empty name. Programs and segments are made without an owner, while the
// program list and the protocol get their parent.
Intf<BaseModel::IEMRoot> NewModelObject(Rtl::TClass cls, BaseModel::IEMRoot* owner) {
    return BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(cls, owner, std::string());
}

// The display names of the program list's settings, in value order.
const Rtl::TIdentMapEntry CapillarySizeNames[] = {{cs20, "20 \xC2\xB5l"}, {cs100, "100 \xC2\xB5l"}};
// The values run from 0 without gaps up to the maximum in TNLEDMeasureTypeInfo. A new entry needs
// that maximum raised too, and the same goes for the warm-up names and their type.
const Rtl::TIdentMapEntry LEDMeasureNames[] = {
    {0, "Off"}, {1, "Blue"}, {2, "Yellow"}, {3, "Blue followed by Yellow"}, {4, "Blue and Yellow together"}};
const Rtl::TIdentMapEntry LEDWarmupNames[] = {{0, "Off"}, {1, "Blue"}, {2, "Yellow"}, {3, "Blue and Yellow together"}};

// Replaces the contents of the list with the names in table order. For the two LED tables the
// position of a name is therefore also its value: "Yellow" stands at 2.
template <std::size_t N>
void FillStrings(Rtl::TStrings* strings, const Rtl::TIdentMapEntry (&names)[N]) {
    strings->BeginUpdate();
    try {
        strings->Clear();
        for (const Rtl::TIdentMapEntry& name : names) strings->Add(name.Name);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path too, or the list would stay in its
        // updating state.
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

} // namespace

void TTNRunSegment::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TATRunSegment::LoadFromStream(reader, owner, version);
    // The slope as stored: the range check of the reading may already have replaced it.
    const double stored = reader->ReadDouble("Slope", GetSlope());
    // A slope above the user maximum is divided by 20, not cut to the limit. With a maximum of 5,
    // for example, a stored 20 becomes 1.0, while a stored 4 is left as the base class loaded it.
    const double maxUser = RequireExtension()->GetMaxUserSlope();
    if (stored > maxUser) SetSlope(stored / 20);
}

// The base class runs first so that the family's range, set afterwards, is the one that stays.
// Only that second step follows the caller's checkSlope.
void TTNRunSegment::UpdateSlopeRange(bool checkSlope) {
    TATRunSegment::UpdateSlopeRange(true);
    switch (GetAcquisitionMode()) {
    case 2: SetSlopeRange(0.05, 0.2, checkSlope); break;
    case 3: SetSlopeRange(0.3, 1.0, checkSlope); break;
    // Modes other than 2 and 3 take their upper limit from the loaded model extension, so this
    // branch throws when there is none.
    default: SetSlopeRange(0.05, RequireExtension()->GetMaxUserSlope(), checkSlope); break;
    }
}

// Mode 0 starts at the fastest slope allowed, the others at the slowest: with the ranges above,
// mode 2 gives 0.05 and mode 3 gives 0.3.
double TTNRunSegment::GetDefaultSlope() { return GetAcquisitionMode() == 0 ? GetMaxSlope() : GetMinSlope(); }

// Overrides the creation step so that programs of this family hold segments with the slope rules
// above.
Intf<BaseModel::IEMRunSegment> TTNRunProgram::CreateSegment() {
    return Rtl::As<BaseModel::IEMRunSegment>(NewModelObject(&TTNRunSegment::StaticClass(), nullptr));
}

// Gives null while no subclass is set; DoClear and InstrumentSubClassChanged both allow for that.
Intf<ITNInstrumentSubClass> TTNRunProgramList::FamilySubClass() {
    Intf<IEMInstrumentSubClass> sub = GetInstrumentSubClass();
    return sub ? Rtl::As<ITNInstrumentSubClass>(sub) : nullptr;
}

// Writes the fields directly, so the setters' messages are not sent from here. Without a subclass
// both LED settings become 1, which is "Blue" in either name table.
void TTNRunProgramList::DoClear(bool notify, bool deep) {
    TATRunProgramList::DoClear(notify, deep);
    Intf<ITNInstrumentSubClass> sub = FamilySubClass();
    FCapillarySize = cs20;
    FLEDMeasure = sub ? sub->GetDefLEDMeasure() : 1;
    FLEDWarmup = sub ? sub->GetDefLEDWarmup() : 1;
    FUseSignalReduction = false;
}

void TTNRunProgramList::Assign(Rtl::TPersistent* source) {
    TATRunProgramList::Assign(source);
    // A source of another class carries none of these settings, so the present values stay.
    if (auto* other = dynamic_cast<TTNRunProgramList*>(source)) {
        FCapillarySize = other->FCapillarySize;
        FLEDMeasure = other->FLEDMeasure;
        FLEDWarmup = other->FLEDWarmup;
        FUseSignalReduction = other->FUseSignalReduction;
    }
}

void TTNRunProgramList::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                       std::uint16_t version) {
    TATRunProgramList::LoadFromStream(reader, owner, version);
    // Any byte other than cs100 is read as cs20, so the field cannot pick up an undefined size
    // from a stream.
    FCapillarySize = reader->ReadByte("CapillarySize", FCapillarySize) == cs100 ? cs100 : cs20;
    // The value under the spelling "LedMeasure" serves as the default for "LEDMeasure". A stream
    // with only the first, holding 3, gives 3; with both, "LEDMeasure" wins; with neither, the
    // current value remains.
    const std::int32_t older = reader->ReadInteger("LedMeasure", FLEDMeasure);
    FLEDMeasure = reader->ReadInteger("LEDMeasure", older);
    FLEDWarmup = reader->ReadInteger("LEDWarmup", FLEDWarmup);
    FUseSignalReduction = reader->ReadBoolean("UseSignalReduction", FUseSignalReduction);
}

// The names and value types have to match what LoadFromStream reads. The LED measure is written
// under "LEDMeasure" only.
void TTNRunProgramList::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TATRunProgramList::SaveToStream(writer, owner);
    writer->WriteByte(static_cast<std::uint8_t>(FCapillarySize), "CapillarySize");
    writer->WriteInteger(FLEDMeasure, "LEDMeasure");
    writer->WriteInteger(FLEDWarmup, "LEDWarmup");
    writer->WriteBoolean(FUseSignalReduction, "UseSignalReduction");
}

Intf<BaseModel::IEMRunProgram> TTNRunProgramList::CreateProgram() {
    return Rtl::As<BaseModel::IEMRunProgram>(NewModelObject(&TTNRunProgram::StaticClass(), nullptr));
}

// Uses the subclass that DoLoaded placed in the shared cell, which is the last of its rows.
Intf<IEMInstrumentSubClass> TTNRunProgramList::GetDefInstrumentSubClass() {
    return Rtl::Supports<IEMInstrumentSubClass>(TNDefaultSubClass());
}

// A new subclass replaces the LED settings by its own defaults. Going through the setters means
// that a value that really changes is also announced, and the LED measure then updates the channel
// count.
void TTNRunProgramList::InstrumentSubClassChanged() {
    TATRunProgramList::InstrumentSubClassChanged();
    if (Intf<ITNInstrumentSubClass> sub = FamilySubClass()) {
        SetLEDMeasure(sub->GetDefLEDMeasure());
        SetLEDWarmup(sub->GetDefLEDWarmup());
    }
}

// The channel count follows from the subclass and the LED measure together. Without a subclass of
// this family it becomes 0.
void TTNRunProgramList::UpdateChannelCount() {
    Intf<ITNInstrumentSubClass> sub = Rtl::Supports<ITNInstrumentSubClass>(GetInstrumentSubClass());
    SetChannelCount(sub ? sub->GetDetectionWaveLengths(FLEDMeasure) : 0);
}

// As in the setters below, an equal value returns early, so assigning the same setting again
// neither marks the list as modified nor sends a message.
void TTNRunProgramList::SetCapillarySize(TTNCapillarySize value) {
    if (value == FCapillarySize) return;
    FCapillarySize = value;
    Modified(AsEMRoot(), "CapillarySize", BaseModel::mtUpdate);
}

void TTNRunProgramList::SetLEDMeasure(std::int32_t value) {
    if (value == FLEDMeasure) return;
    FLEDMeasure = value;
    // UpdateChannelCount reads FLEDMeasure, so the field must be set before it. The message comes
    // last, and whoever handles it finds the new channel count already in place.
    UpdateChannelCount();
    Modified(AsEMRoot(), "LEDMeasure", BaseModel::mtUpdate);
}

void TTNRunProgramList::SetLEDWarmup(std::int32_t value) {
    if (value == FLEDWarmup) return;
    FLEDWarmup = value;
    Modified(AsEMRoot(), "LEDWarmup", BaseModel::mtUpdate);
}

void TTNRunProgramList::SetUseSignalReduction(bool value) {
    if (value == FUseSignalReduction) return;
    FUseSignalReduction = value;
    Modified(AsEMRoot(), "UseSignalReduction", BaseModel::mtUpdate);
}

void TTNRunProgramList::GetCapillarySizeStrings(Rtl::TStrings* strings) { FillStrings(strings, CapillarySizeNames); }
void TTNRunProgramList::GetLEDMeasureStrings(Rtl::TStrings* strings) { FillStrings(strings, LEDMeasureNames); }
void TTNRunProgramList::GetLEDWarmupStrings(Rtl::TStrings* strings) { FillStrings(strings, LEDWarmupNames); }

namespace {
// Describes a setting as an integer type with the range 0 to maxValue, both ends included.
Rtl::TTypeInfo SettingTypeInfo(const char* name, std::int64_t maxValue) {
    Rtl::TTypeInfo t;
    t.Kind = Rtl::tkInteger;
    t.Name = name;
    t.Data.MinValue = 0;
    t.Data.MaxValue = maxValue;
    return t;
}
} // namespace

// The static is built once, so each call returns the same address. The name maps at the end of the
// file are registered with that pointer, which has to stay valid.
Rtl::PTypeInfo TNCapillarySizeTypeInfo() {
    static const Rtl::TTypeInfo info = SettingTypeInfo("TTNCapillarySize", cs100);
    return &info;
}
Rtl::PTypeInfo TNLEDMeasureTypeInfo() {
    static const Rtl::TTypeInfo info = SettingTypeInfo("TTNLEDMeasure", 4);
    return &info;
}
Rtl::PTypeInfo TNLEDWarmupTypeInfo() {
    static const Rtl::TTypeInfo info = SettingTypeInfo("TTNLEDWarmup", 3);
    return &info;
}

Intf<IEMRunProgramList> TTNRunProtocol::CreateRunProgramList() {
    return Rtl::As<IEMRunProgramList>(NewModelObject(&TTNRunProgramList::StaticClass(), AsEMRoot()));
}

// A stream without "Samples" leaves FSamples null. The editor read here is what
// ConvertOldAcquistionList and the conversion service later look for.
void TTNRunProtocol::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TATRunProtocol::LoadFromStream(reader, owner, version);
    Intf<BaseRuntime::IQblStreamable> samples = reader->ReadObject(this, "Samples", nullptr);
    FSamples = samples ? Rtl::As<BaseModel::ISampleEditor>(samples) : nullptr;
}

Intf<BaseModel::IBaseRunProtocol> TTNRun::CreateProtocol() {
    return Rtl::As<BaseModel::IBaseRunProtocol>(NewModelObject(&TTNRunProtocol::StaticClass(), AsEMRoot()));
}

// Creation by registered name keeps this code free of the instrument's concrete class; the same
// goes for the report below.
Intf<IEMInstrument> TTNRun::CreateNewInstrument() {
    return Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, std::string()));
}

Intf<Rtl::IInterface> TTNRun::CreateInstrumentReport() {
    return Intf<Rtl::IInterface>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExpInstrReport", nullptr, std::string()));
}

// The lid is checked after the base class has done its preparation. An open lid ends the
// preparation with an exception that names the purpose; an instrument that does not support
// ITNInstrument is not checked.
void TTNRun::DoPrepareInstrument(TRunPrepareForType prepareFor) {
    TATRun::DoPrepareInstrument(prepareFor);
    Intf<ITNInstrument> instrument = Rtl::Supports<ITNInstrument>(GetInstrument());
    if (instrument && instrument->GetLidIsOpen())
        throw ELidIsOpen(prepareFor == pfRun ? "Run" : prepareFor == pfSelftest ? "Self Test" : "Other");
}

// Adds the carousel ID check to the base validation. The result can only turn from true to false
// here, so a failure found by the base class stands.
bool TTNRun::DoValidateProtocol(Rtl::TStrings* messages) {
    bool result = TATRun::DoValidateProtocol(messages);
    auto protocol = Rtl::Supports<BaseModel::IBaseRunProtocol>(GetProtocol());
    auto* list = protocol ? dynamic_cast<TTNRunProgramList*>(
                                Rtl::As<BaseModel::IEMRoot>(protocol->GetPrograms())->GetObject())
                          : nullptr;
    // Stays 0 when the program list or its subclass is missing, and the check below is then
    // skipped.
    std::int32_t channels = 0;
    if (list)
        if (Intf<IEMInstrumentSubClass> sub = list->GetInstrumentSubClass())
            channels = Rtl::As<ITNInstrumentSubClass>(sub)->GetDetectionWaveLengths(list->GetLEDMeasure());
    // An ID is demanded only where the subclass and LED measure give more than five wavelengths
    // and the configuration asks for it. A setting with 3 passes without an ID; one with 6 does
    // not.
    if (channels > 5)
        if (Intf<ITNExpModelExtension> extension = FamilyExtension(); extension && extension->GetCarouselIdRequired()) {
            TTNExperiment* experiment = nullptr;
            if (auto root = Rtl::Supports<BaseModel::IEMRoot>(Intf<Rtl::IInterface>(GetExperiment())))
                experiment = dynamic_cast<TTNExperiment*>(root->GetObject());
            if (experiment && experiment->GetSAMFileInfo()->CarouselId.empty()) {
                messages->Add("* A carousel ID is required, but missing.");
                result = false;
            }
        }
    return result;
}

// Rows of this class carry gains. TTNLegacyData::GetGains casts to it and would answer 1.0 for
// rows of another class.
void TTNRun::Constructed() {
    TATRun::Constructed();
    if (Intf<BaseModel::IEMAcquisitionTable> raw = GetRawAcquisitionObject())
        raw->SetItemClass(&BaseModel::intATCExpModel::TATRWAcquisition::StaticClass());
}

// Moves the acquisitions that each sample holds in its own list into the run's raw table, ordered
// by acquisition and then by sample. With 2, 0 and 1 acquisitions in samples 0, 1 and 2, the rows
// are sample 0 first, sample 2 first, sample 0 second.
void TTNRun::ConvertOldAcquistionList() {
    using BaseModel::intATCExpModel::TATAcquisition;
    Intf<BaseModel::IEMAcquisitionTable> raw = GetRawAcquisitionObject();
    Intf<BaseModel::IRWAcquisitionTable> table = raw ? raw->GetTable() : nullptr;
    // Rows are written from index 0 on, so existing rows would be overwritten; the method refuses
    // instead.
    if (table && table->GetCount() != 0)
        throw Rtl::EAssertionFailed("RawAcquisitions table must be empty to convert old type acquisition list!");
    Intf<BaseModel::IExperimentDataSource> experiment =
        GetExperiment() ? Rtl::Supports<BaseModel::IExperimentDataSource>(GetExperiment()) : nullptr;
    if (!experiment) throw Rtl::EAssertionFailed("Expected experiment to be assigned here in all cases!");
    if (!table) return;

    Intf<BaseModel::IEMList> samples;
    Intf<BaseModel::IEMRoot> own = GetProtocol() ? Rtl::Supports<BaseModel::IEMRoot>(GetProtocol()) : nullptr;
    // The editor stored with the protocol is preferred, but only if it has entries; otherwise the
    // experiment's own samples are used.
    if (auto* stored = own ? dynamic_cast<TTNRunProtocol*>(own->GetObject()) : nullptr)
        if (Intf<BaseModel::ISampleEditor> older = stored->GetSamples())
            if (Intf<BaseModel::IEMList> list = Rtl::Supports<BaseModel::IEMList>(older); list && list->GetCount() > 0)
                samples = list;
    if (!samples) samples = experiment->GetSamples();
    Intf<BaseModel::IBaseRun> run = experiment->GetRun();
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    // The detection format is the list of its channels.
    if (Intf<BaseModel::IChannelList> formatChannels = format ? Rtl::Supports<BaseModel::IChannelList>(format) : nullptr)
        table->SetChannelCount(formatChannels->GetActiveCount());
    // Read back from the table, so that without a detection format the count the table already had
    // applies to the rows.
    const std::int32_t channels = table->GetChannelCount();
    const std::int32_t sampleCount = samples ? samples->GetCount() : 0;

    // Each sample's older list; a sample without one holds no acquisitions.
    std::vector<Intf<BaseModel::IEMList>> lists;
    std::int32_t most = 0;
    for (std::int32_t k = 0; k < sampleCount; ++k) {
        Intf<BaseModel::IEMSample> sample = Rtl::Supports<BaseModel::IEMSample>(samples->GetItems(k));
        // A null entry is kept for a sample without a list, because the index in lists is used as
        // the sample number.
        lists.push_back(sample ? sample->_Acquisitions() : nullptr);
        if (lists.back()) most = std::max(most, lists.back()->GetCount());
    }
    table->StartWriting();
    try {
        // Room for the fullest case: with 2, 0 and 1 acquisitions this is 2 * 3 = 6 rows, of which
        // 3 get filled. The count is cut to the rows used after the loop.
        table->SetCount(most * sampleCount);
        std::int32_t row = 0;
        for (std::int32_t j = 0; j < most; ++j)
            for (std::int32_t k = 0; k < sampleCount; ++k) {
                const Intf<BaseModel::IEMList>& list = lists[static_cast<std::size_t>(k)];
                // A shorter list is passed over without advancing row, so the table gets no gaps.
                if (!list || list->GetCount() <= j) continue;
                Intf<BaseModel::IEMRoot> item = list->GetItems(j);
                Intf<BaseModel::IEMAcquisition> acquisition = Rtl::As<BaseModel::IEMAcquisition>(item);
                // The model's acquisition object carries the program, segment, cycle, temperature and time of
                // every older acquisition, whether the sample made it as a plain or as a family acquisition.
                auto* fields = dynamic_cast<BaseModel::TEMAcquisition*>(item->GetObject());
                BaseModel::TAcquisition* target = table->GetItems(row);
                target->SampleNo = k;
                // An item that is not a TEMAcquisition still gives a row, with only its sample
                // number, fluorescence and gains taken over.
                if (fields) {
                    target->ProgramNo = fields->ProgramNo;
                    target->SegmentNo = fields->SegmentNo;
                    target->CycleNo = fields->CycleNo;
                    target->Temperature = fields->Temperature;
                    target->Time = fields->Time;
                }
                // The gain has a place only in rows of this class; in others only the fluorescence
                // is stored.
                auto* gains = dynamic_cast<TATAcquisition*>(target);
                for (std::int32_t c = 0; c < channels; ++c) {
                    target->SetRawFluor(c, acquisition->GetRawFluorescence(c));
                    if (gains) gains->SetGain(c, acquisition->GetGains(c));
                }
                ++row;
            }
        // Drops the rows that were reserved for shorter lists but never written.
        table->SetCount(row);
    } catch (...) {
        table->StopWriting();
        throw;
    }
    table->StopWriting();
    // The older lists are emptied only after the table has been written completely. An exception
    // on the way leaves the samples with their acquisitions.
    for (const Intf<BaseModel::IEMList>& list : lists)
        if (list) list->Clear(false, true);
}

void TTNRun::PrepareExperiment() {
    TATRun::PrepareExperiment();
    // A failure in an earlier run must not stop the store from following this one.
    FStoreFollowFailed = false;
    if (Intf<ITNInstrument> instrument = Rtl::Supports<ITNInstrument>(GetInstrument()))
        SetCarouselConstMoved(instrument->GetMoveCarouselConstantly());
    // The raw table of a new run takes one value and one gain per channel of the programs.
    if (Intf<DeviceModel::intZDInstrument::IEMRunProtocol> protocol =
            Rtl::Supports<DeviceModel::intZDInstrument::IEMRunProtocol>(GetProtocol()))
        if (Intf<BaseModel::IEMAcquisitionTable> raw = GetRawAcquisitionObject())
            if (Intf<BaseModel::IRWAcquisitionTable> table = raw->GetTable(); table && table->GetCount() == 0)
                table->SetChannelCount(protocol->GetChannelCount());
}

// Both fields are set before the base class constructs, so an override called from there already
// finds them. FModelExtension may be null, which GetAllowRun allows for.
void TTNExperiment::Constructed() {
    FSAMFileInfo = Rtl::New<TSAMFileInfo>();
    FModelExtension = FamilyExtension();
    TEMExperiment::Constructed();
}

// The experiment owns its FSAMFileInfo: Constructed creates it and this frees it.
TTNExperiment::~TTNExperiment() {
    delete FSAMFileInfo;
    FSAMFileInfo = nullptr;
}

void TTNExperiment::Assign(Rtl::TPersistent* source) {
    TEMExperiment::Assign(source);
    // Copies the contents and not the pointer, so that each experiment goes on owning and deleting
    // its own object.
    if (auto* other = dynamic_cast<TTNExperiment*>(source)) FSAMFileInfo->Assign(other->FSAMFileInfo);
}

void TTNExperiment::DoClear(bool notify, bool deep) {
    TEMExperiment::DoClear(notify, deep);
    // The test covers a clear that arrives while the object does not exist.
    if (FSAMFileInfo) FSAMFileInfo->Clear();
}

void TTNExperiment::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMExperiment::LoadFromStream(reader, owner, version);
    // The info follows the base data in the stream; SaveToStream keeps the same order.
    FSAMFileInfo->LoadFromStream(reader);
}

void TTNExperiment::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMExperiment::SaveToStream(writer, owner);
    FSAMFileInfo->SaveToStream(writer);
}

bool TTNExperiment::GetAllowRun() {
    const bool allowed = TEMExperiment::GetAllowRun();
    // A refusal by the base class stands. If it allows the run and a family extension is present,
    // the batch ID must match as well; without the extension the base answer is final.
    return allowed && FModelExtension ? SAMFileQVTBBatchIdMatches(FSAMFileInfo->QVTBBatchId) : allowed;
}

Intf<BaseModel::IEMAcquisitionLogItem> TTNExperiment::CreateAcquisitionLogItem() {
    return Rtl::As<BaseModel::IEMAcquisitionLogItem>(NewModelObject(&TTNAcquisitionLogItem::StaticClass(), nullptr));
}

Intf<BaseModel::IBaseRun> TTNExperiment::InstantiateRunObject() {
    return Rtl::As<BaseModel::IBaseRun>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TTNRun::StaticClass(), AsEMRoot(), "Run"));
}

// ---- Older acquisition tables

TTNLegacyData::TTNLegacyData(BaseModel::IAcquisitionTable* aTable, std::int32_t aTotalChannelCount)
    : FTable(aTable), FTotalChannelCount(aTotalChannelCount) {}

// Sample numbers start at 0, so a highest number of 31 means 32 samples. A negative field means
// not counted yet. The result is kept and does not follow rows added later, which is why
// TakeNewRows makes a new adapter for each portion.
std::int32_t TTNLegacyData::GetSampleCount() {
    if (FSampleCount < 0) FSampleCount = FTable->CalcMaxSampleNo() + 1;
    return FSampleCount;
}

// Checks the index before the table is touched, so a bad record number ends in an exception and
// not in a wrong row.
BaseModel::TAcquisition* TTNLegacyData::Row(std::int32_t record) {
    if (record < 0 || record >= FTable->GetCount()) throw Rtl::ERangeError("Legacy acquisition record out of range");
    return FTable->GetItems(record);
}

double TTNLegacyData::GetGains(std::int32_t record, std::int32_t channel) {
    if (auto* row = dynamic_cast<BaseModel::intATCExpModel::TATRWAcquisition*>(Row(record))) return row->GetGain(channel);
    // A row without gains counts as measured with gain 1.
    return 1.0;
}

// Presents the table to the store through an adapter and loads it in one step. Writing is ended on
// both paths, so a failed load does not leave the store in its writing state.
void TTNAcquisitionStore::LoadFromAcqTable(BaseModel::IAcquisitionTable* table, std::int32_t channelCount) {
    Intf<BaseModel::ILegacyData> data(static_cast<BaseModel::ILegacyData*>(Rtl::New<TTNLegacyData>(table, channelCount)));
    StartWriting();
    try {
        LoadLegacyData(data.get());
    } catch (...) {
        StopWriting();
        throw;
    }
    StopWriting();
}

// Appends only the rows that came since the last call: with 64 rows taken and 96 in the table,
// rows 64 to 95 are added. False means that there is no table or that the store already holds
// cycles from elsewhere; a call without new rows still gives true.
bool TTNAcquisitionStore::TakeNewRows(BaseModel::IAcquisitionTable* table, std::int32_t channelCount) {
    if (!table) return false;
    // The store is entered before the table and left after it; the failing path keeps the same
    // order.
    StartWriting();
    table->StartReading();
    bool taken = true;
    try {
        if (FFollowed.get() != table) {
            // A new table is followed only from an empty store, since otherwise its rows would mix
            // with cycles of another origin.
            taken = GetCycleCount() == 0;
            if (taken) {
                FFollowed = Intf<BaseModel::IAcquisitionTable>(table);
                FTakenRows = 0;
                FChannelCount = channelCount;
            }
        }
        const std::int32_t count = table->GetCount();
        if (taken && count > FTakenRows) {
            // The sample count must cover the new rows before they are appended. It can only grow
            // here: a row with sample number 31 raises it to at least 32.
            for (std::int32_t r = FTakenRows; r < count; ++r)
                FSampleCount = std::max(FSampleCount, table->GetItems(r)->SampleNo + 1);
            Intf<BaseModel::ILegacyData> data(
                static_cast<BaseModel::ILegacyData*>(Rtl::New<TTNLegacyData>(table, channelCount)));
            AppendLegacyRecords(data.get(), FTakenRows);
            // Moved on only after the append has succeeded, so a failed portion is not counted as
            // taken.
            FTakenRows = count;
        }
    } catch (...) {
        table->StopReading();
        StopWriting();
        throw;
    }
    table->StopReading();
    StopWriting();
    return taken;
}

// Compares the table's identity, not its contents. The read lock is needed because TakeNewRows
// changes FFollowed while writing.
bool TTNAcquisitionStore::FollowsTable(BaseModel::IAcquisitionTable* table) {
    BaseModel::TAcqReadLock lock(this);
    return table && FFollowed.get() == table;
}

std::int32_t TTNAcquisitionStore::GetLogicalAcquisitionCount() {
    std::int32_t most = 0;
    // The count comes back through the second argument; starting it at 0 gives a defined result if
    // nothing is found.
    CalcAcqsPerChannel(-1, most, -1);
    return most;
}

// With the cycles gone, the row mark must go too. Otherwise the next TakeNewRows on the same table
// would start behind rows the store no longer holds.
void TTNAcquisitionStore::ClearCycles() {
    TFloatAcquisitionStore::ClearCycles();
    FFollowed = nullptr;
    FTakenRows = 0;
}

void TTNAcquisitionStore::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                         std::uint16_t version) {
    // Loaded cycles do not come from the followed table. Forgetting it makes TakeNewRows refuse to
    // add to them and lets DoBeforeFinish leave them alone.
    FFollowed = nullptr;
    FTakenRows = 0;
    TFloatAcquisitionStore::LoadFromStream(reader, owner, version);
}

void TTNAcquisitionStore::Assign(Rtl::TPersistent* source) {
    // The link is dropped before copying, as in LoadFromStream, so it is gone even if the copy
    // fails halfway.
    FFollowed = nullptr;
    FTakenRows = 0;
    TFloatAcquisitionStore::Assign(source);
}

namespace {
// These objects work through their constructors, which run during static initialisation; nothing
// refers to them by name afterwards.
const Rtl::TClassRegistrar RegisterExtension(TTNExpModelExtension::StaticClass());
// Makes the extension class known under a second name as well.
const Rtl::TClassAliasRegistrar RegisterExtensionAlias(TTNExpModelExtension::StaticClass(), "TNS4_Experiment_Model");
const Rtl::TClassRegistrar RegisterSegment(TTNRunSegment::StaticClass());
const Rtl::TClassRegistrar RegisterProgram(TTNRunProgram::StaticClass());
const Rtl::TClassRegistrar RegisterProgramList(TTNRunProgramList::StaticClass());
const Rtl::TClassRegistrar RegisterProtocol(TTNRunProtocol::StaticClass());
const Rtl::TClassRegistrar RegisterRun(TTNRun::StaticClass());
const Rtl::TClassRegistrar RegisterExperiment(TTNExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterAcquisitionStore(TTNAcquisitionStore::StaticClass());
const Rtl::TClassRegistrar RegisterSample(TTNSample::StaticClass());
const Rtl::TClassRegistrar RegisterAcquisitionLogItem(TTNAcquisitionLogItem::StaticClass());
const Rtl::TClassRegistrar RegisterDetectionFormat(TTNDetectionFormat::StaticClass());
// The settings' display names both ways while the library is loaded: capillary, LED warm-up, LED measure.
template <std::size_t N>
Rtl::TIdentToInt NameToValue(const Rtl::TIdentMapEntry (&names)[N]) {
    // The lambda keeps a reference to the table and not a copy. That holds because the name tables
    // are static and outlive the calls made through the maps.
    return [&names](std::string_view ident, std::int64_t& value) { return Rtl::IdentToInt(ident, value, names, N); };
}
template <std::size_t N>
Rtl::TIntToIdent ValueToName(const Rtl::TIdentMapEntry (&names)[N]) {
    return [&names](std::int64_t value, std::string& ident) { return Rtl::IntToIdent(value, ident, names, N); };
}
const Rtl::TIntegerConstsRegistrar CapillarySizeMap(TNCapillarySizeTypeInfo(), NameToValue(CapillarySizeNames),
                                                    ValueToName(CapillarySizeNames));
const Rtl::TIntegerConstsRegistrar LEDWarmupMap(TNLEDWarmupTypeInfo(), NameToValue(LEDWarmupNames),
                                                ValueToName(LEDWarmupNames));
const Rtl::TIntegerConstsRegistrar LEDMeasureMap(TNLEDMeasureTypeInfo(), NameToValue(LEDMeasureNames),
                                                 ValueToName(LEDMeasureNames));
// Links each identifier and display name to its class. The identifiers are also used as text
// elsewhere, as in GetExperimentObjectClass, so both places must change together.
const BaseModel::TModelClassIdsRegistrar ExperimentClassIds(
    {{"TNExperiment", "Thermion Experiment", "Experiment", &TTNExperiment::StaticClass()},
     {"TNRun", "Thermion Run", "Run", &TTNRun::StaticClass()},
     {"TNProtocol", "Thermion Run Protocol", "Protocol", &TTNRunProtocol::StaticClass()},
     {"TNRunProgramList", "Thermion Run Programs", "Run", &TTNRunProgramList::StaticClass()},
     {"TNRunProgram", "Thermion Run Program", "Other", &TTNRunProgram::StaticClass()},
     {"TNRunSegment", "Thermion Run Segment", "Other", &TTNRunSegment::StaticClass()},
     {"TNSample", "Thermion Sample", "Other", &TTNSample::StaticClass()},
     {"TNDetectionFormat", "Thermion Detection Format", "Other", &TTNDetectionFormat::StaticClass()},
     {"TNAcquisitionStore", "Thermion Acquisition Store", "Other", &TTNAcquisitionStore::StaticClass()}});
} // namespace

namespace {
// Gives the cycling activity only if the instrument belongs to this family, reports cycling and
// has a current activity that is not being aborted. Otherwise it is null, which the callers take
// as nothing to do.
Rtl::Intf<ICyclingActivity> RunningCycling(DeviceModel::intZDInstrument::IEMInstrument* aInstrument) {
    Rtl::Intf<ITNInstrument> tn = aInstrument ? Rtl::Supports<ITNInstrument>(
                                                    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument>(aInstrument))
                                              : nullptr;
    if (!tn || tn->GetActivityType() != tatCycling) return nullptr;
    Rtl::Intf<DeviceModel::intZDInstrument::IInstrActivity> current = aInstrument->GetCurrentActivity();
    // The type and the activity are asked for in two separate calls, so the activity may be null
    // although cycling was reported.
    if (!current || current->GetAborting()) return nullptr;
    return Rtl::Supports<ICyclingActivity>(current);
}
} // namespace

void TTNRun::DoBeforeFinish() {
    TATRun::DoBeforeFinish();
    Intf<BaseModel::IAcquisitionStore> store =
        GetAcquisitionStore() ? Rtl::Supports<BaseModel::IAcquisitionStore>(GetAcquisitionStore()) : nullptr;
    Intf<BaseModel::IEMAcquisitionTable> raw = GetRawAcquisitionObject();
    Intf<BaseModel::IRWAcquisitionTable> table = raw ? raw->GetTable() : nullptr;
    // Without rows there is nothing to load, and the store keeps what it has.
    if (!store || !table || table->GetCount() == 0) return;
    // What the store took while the run measured is loaded again whole.
    auto* followed = dynamic_cast<TTNAcquisitionStore*>(Rtl::As<BaseModel::IEMRoot>(store)->GetObject());
    // An empty store is loaded, and so is one whose cycles came from following this very table.
    // Cycles of any other origin are kept and the table is not loaded over them.
    if (store->GetCycleCount() > 0 && !(followed && followed->FollowsTable(table.get()))) return;
    store->LoadFromAcqTable(table.get(), table->GetChannelCount());
}

// Passes new raw rows to the store during the run. It may be called at any rate, because
// TakeNewRows remembers how far it got.
void TTNRun::TakeNewAcquisitions() {
    Intf<BaseModel::IEMAcquisitionTable> raw = GetRawAcquisitionObject();
    Intf<BaseModel::IRWAcquisitionTable> table = raw ? raw->GetTable() : nullptr;
    Intf<BaseModel::IBaseAcquisitionStore> store = GetAcquisitionStore();
    auto* tn = store ? dynamic_cast<TTNAcquisitionStore*>(Rtl::As<BaseModel::IEMRoot>(store)->GetObject()) : nullptr;
    // After one failure the following stays off until PrepareExperiment resets the flag.
    if (!tn || !table || FStoreFollowFailed) return;
    try {
        tn->TakeNewRows(table.get(), table->GetChannelCount());
    } catch (...) {
        // A row the store cannot take stops the following; the finish loads the table whole and reports it.
        FStoreFollowFailed = true;
        // The exception is reported as a warning and goes no further, so the measurement can
        // continue. The store was linked to the table before the append, so DoBeforeFinish still
        // recognises it and loads the table whole.
        BaseModel::ReportSilentException(0, BaseRuntime::NelkoES_Warning, std::current_exception());
    }
}

// Does nothing, without an error, when no cycling is running or it is already being aborted;
// EndProgram behaves the same way.
void TTNRun::AddAdditionalCycles(std::int32_t aCount) {
    if (Rtl::Intf<ICyclingActivity> cycling = RunningCycling(GetInstrument().get())) cycling->AddAdditionalCycles(aCount);
}

void TTNRun::EndProgram() {
    if (Rtl::Intf<ICyclingActivity> cycling = RunningCycling(GetInstrument().get())) cycling->EndProgram();
}

} // namespace TNModel
