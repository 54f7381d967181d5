/*
 * Extends the general experiment model with what a plate instrument needs: sample and test IDs,
 * integration times and factors per channel, a measuring mode, and the block type. Each class
 * calls its base first and then handles its own fields, so streaming, assigning and clearing
 * follow one pattern. The names under which fields are streamed must stay as they are, or stored
 * data no longer finds its field. The experiment reaches plate data through its run's program list
 * and copes with that list being absent. Static objects at the end register the classes and the
 * sample columns when the library is loaded.
 */
#include "instrument/plate/impVKTExpModel.h"

#include "instrument/impZDInstrumentEntity.h"
#include "instrument/plate/impVKTProgram.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intColumnImporter.h"
#include "model/uModelClassIds.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/SysUtils.h"

#include <cfenv>
#include <cmath>
#include <limits>

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace VKTModel::impVKTExpModel {

namespace {
Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

// The run's program list as the plate family's (nil without a run or a plate program list).
Intf<IVKTRunProgramList> PlatePrograms(IBaseRun* run) {
    if (!run) return nullptr;
    Intf<IBaseRunProtocol> protocol = run->GetProtocol();
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return Rtl::Supports<IVKTRunProgramList>(programs);
}
} // namespace

// ---- TVKTExperiment

Intf<IEMAcquisitionLogItem> TVKTExperiment::CreateAcquisitionLogItem() {
    return Rtl::As<IEMAcquisitionLogItem>(Model()->CreateObject(&TVKTAcquisitionLogItem::StaticClass(), nullptr, ""));
}

// Makes a new selector object on each call. The block type is filled in only when the run has a
// plate program list; otherwise the object is returned without one.
Intf<Rtl::IInterface> TVKTExperiment::GetSelectorInfo() {
    Intf<IEMRoot> made = Model()->CreateObject(&TVKTSelectorInfo::StaticClass(), nullptr, "");
    if (Intf<IVKTRunProgramList> programs = PlatePrograms(GetRun().get()))
        dynamic_cast<TVKTSelectorInfo*>(made->GetObject())->SetBlockType(programs->GetBlockType().get());
    return Intf<Rtl::IInterface>(made);
}

// Looks up the plate run class by name in the schema and falls back to the general "EMRun" when
// the class or the schema registry is absent, so an experiment can be created either way.
Intf<IBaseRun> TVKTExperiment::InstantiateRunObject() {
    Intf<ISchemaRegistryImpl> schema = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    Intf<IObjectClass> plateRun = schema ? schema->GetClassList()->FindObjectClass(std::string("VKTRun")) : nullptr;
    const char* runClass = plateRun ? "VKTRun" : "EMRun";
    return Rtl::As<IBaseRun>(Model()->CreateObject(runClass, AsEMRoot(), ""));
}

// DoInitializeNew takes no parameter, so the instrument is parked in a member for the duration of
// the inherited call. It is cleared on the normal and the exception path alike, so the pointer
// never outlasts the call it was passed to.
void TVKTExperiment::InitializeNew(Rtl::IInterface* instrument) {
    FInitializingInstrument = instrument;
    try {
        TEMExperiment::InitializeNew(instrument);
    } catch (...) {
        FInitializingInstrument = nullptr;
        throw;
    }
    FInitializingInstrument = nullptr;
}

// Takes over the instrument's bar code as the plate ID. Nothing is set when the instrument is not
// a plate instrument, does not use bar codes, or the run has no plate program list.
void TVKTExperiment::DoInitializeNew() {
    TEMExperiment::DoInitializeNew();
    Intf<IVKTInstrument> plate = Rtl::Supports<IVKTInstrument>(FInitializingInstrument);
    if (!plate || !plate->GetUseBarCode()) return;
    if (Intf<IVKTRunProgramList> programs = PlatePrograms(GetRun().get())) programs->SetPlateID(plate->GetBarCodeID());
}

// ---- TVKTSample

void TVKTSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TATSample::LoadFromStream(reader, owner, version);
    // The current value is passed as the default, so a stream without this entry leaves the field
    // as it was.
    FSampleID = reader->ReadString("VKTSampleID", FSampleID);
    FTestID = reader->ReadString("VKTTestID", FTestID);
}

void TVKTSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TATSample::SaveToStream(writer, owner);
    writer->WriteString(FSampleID, "VKTSampleID");
    writer->WriteString(FTestID, "VKTTestID");
}

void TVKTSample::ApplyDefault() {
    TATSample::ApplyDefault();
    FSampleID.clear();
    FTestID.clear();
}

void TVKTSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TATSample::SaveSummary(verbosity, writer);
    // The summary carries the sample ID but not the test ID; only SaveToStream writes both.
    writer->WriteString(FSampleID, "VKTSampleID");
}

void TVKTSample::AssignSimplePropsTo(IEMSample* target) {
    TATSample::AssignSimplePropsTo(target);
    // A target that is not a plate sample still receives the inherited properties. The plate
    // fields go through the setters, so a TVKTSample target reports each one that really changes.
    if (Intf<IVKTSample> plate = Rtl::Supports<IVKTSample>(Intf<IEMSample>(target))) {
        plate->SetSampleID(FSampleID);
        plate->SetTestID(FTestID);
    }
}

// An equal value returns early, so listeners are not notified and the model is not marked as
// modified for nothing.
void TVKTSample::SetSampleID(const std::string& value) {
    if (value == FSampleID) return;
    FSampleID = value;
    Modified(AsEMRoot(), "VKTSampleID", mtUpdate);
}

void TVKTSample::SetTestID(const std::string& value) {
    if (value == FTestID) return;
    FTestID = value;
    Modified(AsEMRoot(), "VKTTestID", mtUpdate);
}

// For ssoColRow the order runs down each column before moving to the next. The position text is
// one row letter followed by the column number: A1 gives 0, B1 gives 1, A2 gives 26 and C5 gives 4
// * 26 + 2 = 106. Other sort orders use the plain position.
std::int32_t TVKTSample::Order(TSampleListSortOrder sortOrder) {
    if (sortOrder != ssoColRow) return GetPosition();
    const std::string text = GetPosAsStr();
    std::int32_t column = 0;
    // A position without a readable column number sorts as 0, level with A1.
    if (text.empty() || !Rtl::TryStrToInt(text.substr(1), column)) return 0;
    return (column - 1) * 26 + (static_cast<unsigned char>(text[0]) - 'A');
}

// ---- TVKTChannel

template <class T>
static void ChangeChannel(TVKTChannel* channel, T& field, const T& value, const char* name) {
    // Shared by the four channel setters: an unchanged value causes no notification, and a changed
    // one is stored before Modified is called, so listeners read the new value.
    if (field == value) return;
    field = value;
    channel->Modified(channel->AsEMRoot(), name, mtUpdate);
}

// Built once, on the first call. The entries write through the setters, so a change made by
// property name is reported like any other.
const Rtl::TPropertyTable& TVKTChannel::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TVKTChannel>()
            .Property("IntegrationTime", [](TVKTChannel& c) { return c.GetIntegrationTime(); },
                      [](TVKTChannel& c, std::int32_t v) { c.SetIntegrationTime(v); })
            .Property("MaxIntegrationTime", [](TVKTChannel& c) { return c.GetMaxIntegrationTime(); },
                      [](TVKTChannel& c, std::int32_t v) { c.SetMaxIntegrationTime(v); })
            .Property("MeltFactor", [](TVKTChannel& c) { return c.GetMeltFactor(); },
                      [](TVKTChannel& c, double v) { c.SetMeltFactor(v); })
            .Property("QuantFactor", [](TVKTChannel& c) { return c.GetQuantFactor(); },
                      [](TVKTChannel& c, double v) { c.SetQuantFactor(v); })
            .Build();
    return table;
}

// Modified receives the stream name "IntgrTime", while the published property is called
// "IntegrationTime"; code that listens for changes has to compare with the former.
void TVKTChannel::SetIntegrationTime(std::int32_t value) { ChangeChannel(this, FIntegrationTime, value, "IntgrTime"); }
void TVKTChannel::SetMaxIntegrationTime(std::int32_t value) {
    ChangeChannel(this, FMaxIntegrationTime, value, "MaxIntgrTime");
}
void TVKTChannel::SetMeltFactor(double value) { ChangeChannel(this, FMeltFactor, value, "MeltFactor"); }
void TVKTChannel::SetQuantFactor(double value) { ChangeChannel(this, FQuantFactor, value, "QuantFactor"); }

// Copies the fields directly, without a Modified call for each. A source of another channel class
// supplies only the inherited part.
void TVKTChannel::Assign(Rtl::TPersistent* source) {
    TChannel::Assign(source);
    if (auto* other = dynamic_cast<TVKTChannel*>(source)) {
        FIntegrationTime = other->FIntegrationTime;
        FMaxIntegrationTime = other->FMaxIntegrationTime;
        FMeltFactor = other->FMeltFactor;
        FQuantFactor = other->FQuantFactor;
    }
}

// Transfers the channel's settings to a device channel. A destination without the ILogicalChannel
// interface is left untouched and no error is raised; the melt and quant factors are not passed
// on.
void TVKTChannel::AssignTo(Rtl::TPersistent* dest) {
    void* found = nullptr;
    // GetInterface returns an untyped pointer, so the cast below is valid only as long as it names
    // the same interface as this IID.
    if (!dest || !dest->GetInterface(intVKTDevice::ILogicalChannel::IID, &found) || !found) return;
    Intf<intVKTDevice::ILogicalChannel> logical =
        Intf<intVKTDevice::ILogicalChannel>::Adopt(static_cast<intVKTDevice::ILogicalChannel*>(found));
    logical->SetActive(GetActive());
    logical->SetIntegrationTime(FIntegrationTime);
    logical->SetMaxIntegrationTime(FMaxIntegrationTime);
    auto emission = Rtl::New<impVKTProgram::TFilter>();
    // The wavelength is cut to a whole number, not rounded: 533.7 becomes 533.
    emission->SetWaveLength(static_cast<std::int32_t>(GetEmissionWL()));
    logical->SetEmissionFilter(Intf<intVKTDevice::IFilter>(emission).get());
    auto excitation = Rtl::New<impVKTProgram::TFilter>();
    excitation->SetWaveLength(static_cast<std::int32_t>(GetExcitationWL()));
    logical->SetExcitationFilter(Intf<intVKTDevice::IFilter>(excitation).get());
}

void TVKTChannel::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannel::SaveToStream(writer, owner);
    // These four names are repeated in LoadFromStream and have to change together with it.
    writer->WriteInteger(FIntegrationTime, "IntgrTime");
    writer->WriteInteger(FMaxIntegrationTime, "MaxIntgrTime");
    writer->WriteDouble(FMeltFactor, "MeltFactor", false);
    writer->WriteDouble(FQuantFactor, "QuantFactor", false);
}

void TVKTChannel::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannel::LoadFromStream(reader, owner, version);
    FIntegrationTime = reader->ReadInteger("IntgrTime", FIntegrationTime);
    FMaxIntegrationTime = reader->ReadInteger("MaxIntgrTime", FMaxIntegrationTime);
    FMeltFactor = reader->ReadDouble("MeltFactor", FMeltFactor);
    FQuantFactor = reader->ReadDouble("QuantFactor", FQuantFactor);
}

// Sets usable integration times and leaves the two factors alone; DoClear is the one that resets
// the factors.
void TVKTChannel::ApplyDefault() {
    TChannel::ApplyDefault();
    FIntegrationTime = 250;
    FMaxIntegrationTime = 1000;
}

// Clearing sets the times to 0 but the factors to 1.0, the value that changes nothing in a
// multiplication.
void TVKTChannel::DoClear(bool notify, bool deep) {
    TChannel::DoClear(notify, deep);
    FIntegrationTime = 0;
    FMaxIntegrationTime = 0;
    FMeltFactor = 1.0;
    FQuantFactor = 1.0;
}

std::string TVKTChannel::GetDescription() {
    return TChannel::GetDescription() + " (" + GetWaveLengthsDescription() + ")";
}

// ---- TVKTDetectionFormat

Rtl::TClass TVKTDetectionFormat::GetChannelClass() { return &TVKTChannel::StaticClass(); }

// Returns null when the item at this index is not a plate channel, so callers have to check the
// result.
Intf<IVKTChannel> TVKTDetectionFormat::GetVKTChannelItems(std::int32_t aIndex) {
    return Rtl::Supports<IVKTChannel>(GetItems(aIndex));
}

void TVKTDetectionFormat::SetVKTChannelItems(std::int32_t aIndex, IVKTChannel* aItem) {
    SetItems(aIndex, Rtl::Supports<IEMRoot>(Intf<IVKTChannel>(aItem)).get());
}

void TVKTDetectionFormat::SetMeasuringMode(intVKTDevice::TMeasuringMode value) {
    if (value == FMeasuringMode) return;
    FMeasuringMode = value;
    Modified(AsEMRoot(), "MeasuringMode", mtUpdate);
}

// Adds up, over the active channels, the integration time plus one filter change. With a change
// time of 0.35 and active channels of 250 and 100, the result is (250 + 350) + (100 + 350) = 1050.
// If no extension is found the change time counts as 0.
std::int32_t TVKTDetectionFormat::GetTotalIntegrationTime() {
    double changeTime = 0;
    // The format's own model link is asked first; the service manager is only the fallback.
    Intf<IVKTExpModelExtension> extension = Rtl::Supports<IVKTExpModelExtension>(GetModelExtension());
    // A format outside an experiment has no link: the running plate extension answers.
    if (!extension && NelkoInstalled())
        if (Intf<INelko> nelko = Nelko())
            if (Intf<IServiceManager> manager = nelko->GetServiceManager())
                extension = Rtl::Supports<IVKTExpModelExtension>(manager->GetService(IVKTExpModelExtension::IID));
    if (extension) changeTime = extension->GetAverageFilterPosChangeTime();
    // The rounding mode belongs to the thread and may have been changed by other code. It is set
    // to nearest for this one rounding, where 12.5 becomes 12 because ties go to the even number,
    // and then put back.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double perChannel = std::nearbyint(changeTime * 1000.0);
    std::fesetround(mode);
    long double total = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IChannel> channel = GetChannelItems(i);
        // Inactive channels cost neither integration nor filter change time. An active channel
        // that is not a plate channel still adds the filter change.
        if (!channel || !channel->GetActive()) continue;
        Intf<IVKTChannel> plate = Rtl::Supports<IVKTChannel>(channel);
        total += (plate ? plate->GetIntegrationTime() : 0) + static_cast<long double>(perChannel);
    }
    // Checked while the sum is still a floating value, because converting one that does not fit
    // into 32 bits is undefined behaviour.
    if (total > std::numeric_limits<std::int32_t>::max() || total < std::numeric_limits<std::int32_t>::min())
        throw Rtl::ERangeError("Range check error");
    return static_cast<std::int32_t>(total);
}

// Adds the measuring mode and the total integration time to the inherited comparison. Only the
// sums are compared here, so times of 250 and 100 match 200 and 150 in this step. The range error
// of GetTotalIntegrationTime can surface through this call.
bool TVKTDetectionFormat::Equals(IIntfPersistent* other) {
    if (!TDetectionFormat::Equals(other)) return false;
    auto* plate = other ? dynamic_cast<TVKTDetectionFormat*>(other->GetAsObject()) : nullptr;
    return plate && plate->FMeasuringMode == FMeasuringMode &&
           plate->GetTotalIntegrationTime() == GetTotalIntegrationTime();
}

void TVKTDetectionFormat::Assign(Rtl::TPersistent* source) {
    TDetectionFormat::Assign(source);
    if (auto* other = dynamic_cast<TVKTDetectionFormat*>(source)) FMeasuringMode = other->FMeasuringMode;
}

void TVKTDetectionFormat::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TDetectionFormat::SaveToStream(writer, owner);
    writer->WriteEnum(Rtl::TypeInfo<intVKTDevice::TMeasuringMode>(), FMeasuringMode, "MeasuringMode");
}

void TVKTDetectionFormat::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TDetectionFormat::LoadFromStream(reader, owner, version);
    // The current mode serves as the default, so a stream without this entry does not change it.
    FMeasuringMode = static_cast<intVKTDevice::TMeasuringMode>(
        reader->ReadEnum(Rtl::TypeInfo<intVKTDevice::TMeasuringMode>(), "MeasuringMode", FMeasuringMode));
}

// Resets the mode to the default offered by the plate extension. When the framework, its service
// manager or the extension is absent, the mode keeps its previous value.
void TVKTDetectionFormat::DoClear(bool notify, bool deep) {
    TDetectionFormat::DoClear(notify, deep);
    if (!NelkoInstalled()) return;
    Intf<INelko> nelko = Nelko();
    Intf<IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    if (!manager) return;
    if (Intf<IVKTExpModelExtension> extension =
            Rtl::Supports<IVKTExpModelExtension>(manager->GetService(IVKTExpModelExtension::IID)))
        FMeasuringMode = extension->GetDefaultMeasuringMode();
}

// ---- TVKTSelectorInfo

void TVKTSelectorInfo::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    // Both objects then refer to the same block type; it is not duplicated, so a change to it
    // shows in both.
    if (auto* other = dynamic_cast<TVKTSelectorInfo*>(source)) FBlockType = other->FBlockType;
}

void TVKTSelectorInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // A missing block type is written as a null object, so the entry exists in either case. The
    // temporary interface lives until the end of this statement, which keeps the raw pointer valid
    // during the write.
    writer->WriteObject(FBlockType ? Rtl::Supports<IQblStreamable>(FBlockType).get() : nullptr, this, "BlockType");
}

void TVKTSelectorInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    Intf<IQblStreamable> read = reader->ReadObject(this, "BlockType", nullptr);
    // Unlike the simple fields, the block type is always replaced: a null object, or one that is
    // not a plate block type, leaves it empty.
    FBlockType = Rtl::Supports<IVKTBlockType>(read);
}

// ---- Registration

void EnsurePlateColumns() {
    // Registers the sample ID and preparation notes columns for import and export. Each one is
    // looked up first, so repeated calls add no duplicates and columns registered elsewhere under
    // the same name are kept.
    Intf<IColumnImporterRegistry> importers = ColumnImporterRegistry();
    Intf<IColumnImporters> registered = importers->GetImporters(SampleEditorImporterType);
    // A null list means no importer exists yet for this type, which also leads to registration.
    if (!registered || !registered->FindImporter("General:Sample ID"))
        importers->RegisterImporter(SampleEditorImporterType,
                                    static_cast<ISampleEditorColumnImporter*>(Rtl::New<TGeneralSampleIdImporter>()));
    if (!registered || !registered->FindImporter("General:Sample Prep Notes"))
        importers->RegisterImporter(SampleEditorImporterType, static_cast<ISampleEditorColumnImporter*>(
                                                                  Rtl::New<TGeneralSamplePrepNotesImporter>()));
    Intf<IColumnExporterRegistry> exporters = ColumnExporterRegistry();
    Intf<IColumnExporters> written = exporters->GetExporters(SampleEditorExporterType);
    // Searches the exporters by column name. Without a list the loop does not run and the answer
    // is false, so the column gets registered.
    auto hasExporter = [&](const std::string& column) {
        for (std::int32_t i = 0; written && i < written->GetCount(); ++i)
            if (Intf<IColumnExporter> e = written->GetItems(i); e && e->GetColumnName() == column) return true;
        return false;
    };
    if (!hasExporter("General:Sample ID"))
        exporters->RegisterExporter(SampleEditorExporterType,
                                    static_cast<IBaseProperyExporter*>(Rtl::New<TGeneralSampleIdExporter>()));
    if (!hasExporter("General:Sample Prep Notes"))
        exporters->RegisterExporter(SampleEditorExporterType,
                                    static_cast<IBaseProperyExporter*>(Rtl::New<TGeneralSamplePrepNotesExporter>()));
}

namespace {
// These constants do their work in their constructors, while the library is loading. Within this
// source file they run from top to bottom, so the classes are registered before the columns.
const Rtl::TClassRegistrar RegisterExperiment(TVKTExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterSample(TVKTSample::StaticClass());
const Rtl::TClassRegistrar RegisterChannel(TVKTChannel::StaticClass());
const Rtl::TClassRegistrar RegisterFormat(TVKTDetectionFormat::StaticClass());
const Rtl::TClassRegistrar RegisterSelectorInfo(TVKTSelectorInfo::StaticClass());
const Rtl::TClassRegistrar RegisterLogItem(TVKTAcquisitionLogItem::StaticClass());
const Rtl::TClassRegistrar RegisterSampleID(TVKTSampleIDProperty::StaticClass());
const Rtl::TClassRegistrar RegisterPrepNotes(TVKTSamplePrepNotesProperty::StaticClass());
const Rtl::TClassRegistrar RegisterWarning(TVKTInstrumentPreRunWarning::StaticClass());
// Two names, "VKTDetectionFormat" and "VKTDetectionFormat2", lead to the same class, so either can
// be resolved; removing one would break lookups by that name. The escapes in the display names are
// the UTF-8 bytes of the registered sign, and the blank after them also ends the hex escape.
const TModelClassIdsRegistrar ExpModelClassIds({
    {"VKTExperiment", "Thermion\xC2\xAE 7 Experiment", "Experiment", &TVKTExperiment::StaticClass()},
    {"VKTSample", "Thermion\xC2\xAE 7 Sample", "Other", &TVKTSample::StaticClass()},
    {"VKTDetectionFormat", "Thermion\xC2\xAE 7 Detection Format", "Other", &TVKTDetectionFormat::StaticClass()},
    {"VKTDetectionFormat2", "Thermion\xC2\xAE 7 Detection Format", "Other", &TVKTDetectionFormat::StaticClass()},
    {"VKTChannel", "Thermion\xC2\xAE 7 Channel", "Other", &TVKTChannel::StaticClass()},
    {"VKTSelectorInfo", "Thermion\xC2\xAE 7 Selector Information", "Other", &TVKTSelectorInfo::StaticClass()},
    {"VKTSampleID", "Sample ID", "Other", &TVKTSampleIDProperty::StaticClass()},
    {"VKTSamplePrepNotes", "Sample Prep Notes", "Other", &TVKTSamplePrepNotesProperty::StaticClass()},
});

// The two columns of the plate sample properties, in the sample editor's registries while the library is loaded.
struct TColumnRegistration {
    // An exception leaving the constructor of a static object would end the process, so it has to
    // be caught here.
    TColumnRegistration() {
        try {
            EnsurePlateColumns();
        } catch (...) {
            // Without the registries (a library loaded without the model) there are no columns to offer.
        }
    }
};
// Its only purpose is to run the constructor above. EnsurePlateColumns can still be called later
// if the registries were not available at load time.
const TColumnRegistration Columns;
} // namespace

} // namespace VKTModel::impVKTExpModel
