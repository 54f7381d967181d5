/*
 * Turns a legacy ATF file set into a new experiment, and writes an experiment's raw acquisitions
 * as tab-separated text. The service registers the importer and, if configured, the exporter when
 * it is loaded, and withdraws them on unloading. An import reads the files, picks an experiment
 * class and instrument sub-type, creates the experiment, and then fills in the detection format,
 * subset, sample table, protocol and measured data in that order, since later steps read the
 * channel counts and programs set by earlier ones. An export sorts the acquisitions by sample and
 * time and formats one line for each.
 */
#include "model/support/atfimport/impATCImpExpService.h"

#include "foundation/framework/config/intConfiguration.h"
#include "platform/rtl/Classes.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/intSchema.h"
#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"
#include "instrument/intZDInstrument.h"
#include "model/impAcquisitionTable.h"
#include "model/impCompressable.h"
#include "model/impExpModelExtension.h"
#include "model/impTemperatureLog.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "model/samples/intATCExpModel.h"
#include "model/support/atfimport/impFloLegacyData.h"
#include "model/support/uatfData.h"
#include "model/support/uatfDataExtractor.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Exceptions.h"

#include <charconv>
#include <cmath>
#include <fstream>

namespace BaseModelSupport {

using namespace BaseModel;
using BaseRuntime::EImpExpRegistry;
using BaseRuntime::IObjectClass;
using BaseRuntime::IQblInterfaceList;
using BaseRuntime::NelkoES_Warning;
using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using DeviceModel::intZDInstrument::IEMRunProgramList;
using Rtl::IInterface;
using Rtl::Intf;

namespace {

[[noreturn]] void RangeError() { throw Rtl::ERangeError("Range check error"); }

// The value cut toward zero, when it fits the range; NaN and infinities never fit.
double Truncated(double value, double low, double high) {
    // The fraction goes before the test, so 65535.9 passes an upper limit of 65535 and -0.5 passes
    // a lower limit of 0.
    const double t = std::trunc(value);
    // Written as a negated inside test because comparisons with NaN are false; testing for below
    // or above would let NaN through.
    if (!(t >= low && t <= high)) RangeError();
    return t;
}
std::int32_t TruncInt32(double value) {
    // Both limits are exact as doubles, so a value that passes can be cast to 32 bits without
    // overflow.
    return static_cast<std::int32_t>(Truncated(value, -2147483648.0, 2147483647.0));
}

std::string FileNameOnly(const std::string& fileName) {
    // The directory is removed before the dot is looked for, so dots in folder names do no harm.
    // Just the last extension goes: "runs/a.b.flo" gives "a.b".
    const auto slash = fileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    // Replaces the first occurrence and leaves later ones; text without the placeholder comes back
    // unchanged.
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Accepts null and answers null for it, so callers can chain it onto a lookup that may have found
// nothing.
Intf<IEMRoot> RootOf(IInterface* obj) { return obj ? Rtl::Supports<IEMRoot>(obj) : nullptr; }

Intf<BaseRuntime::ISchemaRegistryImpl> SchemaImpl() {
    return Rtl::Supports<BaseRuntime::ISchemaRegistryImpl>(BaseRuntime::SchemaRegistry());
}

// Answers null for an empty name, a missing registry or an unregistered class alike, which lets
// IdentifyExperimentClass move on to its next candidate.
Intf<IObjectClass> FindClass(const std::string& name) {
    if (name.empty()) return nullptr;
    Intf<BaseRuntime::ISchemaRegistryImpl> schema = SchemaImpl();
    return schema ? schema->GetClassList()->FindObjectClass(name) : nullptr;
}

DeviceModel::impZDRun::TEMRun* RunObject(IBaseRun* run) {
    Intf<IEMRoot> root = RootOf(run);
    // Reaches through the interface to the implementing object, because the import sets run values
    // on the class itself. The result is null for another kind of run, so callers must test it.
    return root ? dynamic_cast<DeviceModel::impZDRun::TEMRun*>(root->GetObject()) : nullptr;
}

Intf<IEMRunProgramList> ProgramList(IBaseRunProtocol* protocol) {
    return Rtl::As<IEMRunProgramList>(protocol->GetPrograms());
}

// A value outside the four known ones falls back to creF1, so CreateDetectionFormat has an element
// to ask for in every case.
TEMChRatioElementLegacy LegacyElement(TAbtProgramFluor fluor) {
    switch (fluor) {
    case abtpfOne: return creOne;
    case abtpfF1: return creF1;
    case abtpfF2: return creF2;
    case abtpfF3: return creF3;
    default: return creF1;
    }
}

// "None" is more than a label: ImportProtocolInfo compares against this exact text to decide
// whether the segments should choose the mode instead.
const char* AnalysisMode(TAbtProgramType type) {
    switch (type) {
    case abtptMeltingCurves: return "Melting Curves";
    case abtptQuant: return "Quantification";
    case abtptCalibration: return "Color Compensation";
    default: return "None";
    }
}

// The older segment modes share the run's ordinals; the unknown mode has no counterpart and stores no
// acquisition.
TATAcquisitionMode AcquisitionMode(TAbtSegmentMode mode) {
    // ImportProtocolInfo tests the results 1 and 2 again when it derives an analysis mode, so
    // these numbers and those tests must change together.
    switch (mode) {
    case abtsmSingle: return 1;
    case abtsmContinuous: return 2;
    case abtsmStep: return 3;
    default: return 0;
    }
}

// The property of that type for the sample (channel -1: the sample's own); nil when the type is not registered.
Intf<IProperty> PropertyOf(ISampleInfo* info, const std::string& type, std::int32_t channel) {
    return info->PropertyByType(type, channel);
}

void SetText(ISampleInfo* info, const std::string& type, const std::string& text) {
    // A type that is not registered is skipped silently, so a reduced property schema does not
    // stop the import.
    if (Intf<IProperty> p = PropertyOf(info, type, -1)) p->SetAsString(text);
}

void SetDouble(IProperty* p, double value) {
    Intf<IProperty> property(p);
    // The sample-specific interface is tried first, then the plain number interface; text with up
    // to 15 significant digits is the last resort for properties that offer neither.
    if (Intf<IDoubleSampleProperty> d = Rtl::Supports<IDoubleSampleProperty>(property)) return d->SetAsDouble(value);
    if (Intf<IDoubleProperty> d = Rtl::Supports<IDoubleProperty>(property)) return d->SetAsDouble(value);
    p->SetAsString(impATCImpExpService::GeneralNumber(value));
}

void SetOrdinal(IProperty* p, std::int32_t ordinal) {
    Intf<IProperty> property(p);
    if (Intf<IEnumSampleProperty> e = Rtl::Supports<IEnumSampleProperty>(property)) return e->SetAsOrdinal(ordinal);
    // Without the enum interface the ordinal's digits are stored as text, not the name of the
    // value.
    p->SetAsString(std::to_string(ordinal));
}

// Ends the lines of error messages and of the export, whose file is opened in binary mode so that
// these two characters are written unchanged.
std::string CRLF = "\r\n";

} // namespace

// ---- Conversions

namespace impATCImpExpService {

// The results are ordinals for the "Quantification Sample Type" property, written through
// SetOrdinal. Sample types other than the three named ones become 0.
std::int32_t TN3ToTN4SampleType(Ttn3SampleType type) {
    switch (type) {
    case stStandard: return 3;
    case stNegative: return 2;
    case stPositive: return 1;
    default: return 0;
    }
}

std::string GeneralNumber(double value) {
    char buffer[64];
    // Gives up to 15 significant digits without trailing zeros and with a point whatever the
    // locale: 0.1 + 0.2 gives "0.3" and 1e20 gives "1e+20". No terminator is written, so the
    // string is cut at the returned pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string FixedNumber(double value) {
    // Fixed notation spells out the whole integer part: the largest double has 309 digits, and
    // with sign, point and two decimals needs 313 characters. A value of 2.5 gives "2.50".
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

} // namespace impATCImpExpService

// ---- The service

void TATCImportExportService::AfterConstruction() {
    TImpExpAwareService::AfterConstruction();
    FVersionDescription = "ATC import/export service";
}

void TATCImportExportService::DoLoaded() {
    TImpExpAwareService::DoLoaded();
    // Without a registry there is nothing to register with, and the service still loads.
    Intf<BaseRuntime::IImpExpRegistry> registry = GetRegistry();
    if (!registry) return;
    registry->RegisterFileImporter(ATFImporterName, ATFImporterClassName, {"flo"}, false);
    // The text exporter stays hidden unless the configuration says "1"; a missing configuration
    // folder counts as "0".
    std::string show = "0";
    if (Intf<BaseRuntime::IVodConfigFolder> config = GetConfiguration())
        show = config->DefaultValueByName("ShowTextFilter", "0");
    if (show == "1")
        registry->RegisterFileExporter(RawAcqExporterName, std::string(TRawAcqExporter::StaticClass().ClassName()), "txt", false);
}

// The setting read at load time is not remembered, so both names are withdrawn whatever it was.
// This happens before the inherited unloading runs.
void TATCImportExportService::DoUnloading() {
    if (Intf<BaseRuntime::IImpExpRegistry> registry = GetRegistry()) {
        registry->UnregisterFileExporter(RawAcqExporterName);
        registry->UnregisterFileImporter(ATFImporterName);
    }
    TImpExpAwareService::DoUnloading();
}

// ---- The importer

Intf<IInterface> TATFImporter::Execute(const std::string& fileName) {
    Intf<IQblInterfaceList> list = ExecuteMulti(fileName);
    // A missing list is treated like an empty one, so both end in the same warning.
    const std::int32_t count = list ? list->GetCount() : 0;
    if (count == 0)
        throw EImpExpRegistry(Replace("The importer did not return any objects after importing %s!", "%s", fileName),
                              1197, NelkoES_Warning);
    // The count is filled in before the file name, so a "%d" inside the file name is not mistaken
    // for the placeholder.
    if (count > 1)
        throw EImpExpRegistry(
            Replace(Replace("The importer returned more objects (%d) from file %s than this import function was able "
                            "to process!",
                            "%d", std::to_string(count)),
                    "%s", fileName),
            1198, NelkoES_Warning);
    return list->GetInterfaces(0);
}

Intf<IQblInterfaceList> TATFImporter::ExecuteMulti(const std::string& fileName) { return ImportMulti(fileName); }

Intf<IObjectClass> TATFImporter::IdentifyExperimentClass(TABTInstrumentType instrumentType,
                                                         Intf<IEMInstrumentSubClass>& subClass) {
    // Cleared first so that the early returns below leave no stale sub-type behind; ImportMulti
    // reports a missing class and a missing sub-type as separate errors.
    subClass = nullptr;
    // The configured default counts as a candidate if its native class supports IATExperiment;
    // otherwise the search goes on as though it were not registered.
    auto familyDefault = [] () -> Intf<IObjectClass> {
        Intf<IObjectClass> found = FindClass(intDUDuvModelSvc::ExpModel()->GetDefaultExperimentClassName());
        if (!found) return nullptr;
        Rtl::TClass native = found->GetNativeClass();
        return native && native->Supports(IATExperiment::IID) ? found : nullptr;
    };
    // Holds lookups rather than classes, so the registry is asked one candidate at a time and not
    // beyond the first match.
    std::vector<std::function<Intf<IObjectClass>()>> candidates;
    auto named = [](const char* name) { return [name] { return FindClass(name); }; };
    // The order expresses preference. For aiPelto without a registered PTExperiment, the family
    // default is tried next and TNExperiment last.
    switch (instrumentType) {
    case aiThermion:
    case aiVKT: candidates = {named("VKTExperiment"), named("TNExperiment"), familyDefault, named("PTExperiment")}; break;
    case aiPelto: candidates = {named("PTExperiment"), familyDefault, named("TNExperiment")}; break;
    default: candidates = {familyDefault, named("TNExperiment"), named("PTExperiment")}; break;
    }
    Intf<IObjectClass> result;
    for (auto& candidate : candidates)
        if ((result = candidate())) break;
    if (!result) return nullptr;

    Intf<DeviceModel::intZDInstrument::IInstrumentManager> manager = DeviceModel::intZDInstrument::InstrumentManager();
    // The class is returned without a sub-type here, which ImportMulti turns into error 1201.
    if (!manager) return result;
    auto byName = [&](const std::string& name) -> Intf<IEMInstrumentSubClass> {
        Intf<IEMList> list = manager->GetInstrumentSubClasses();
        Intf<IEMRoot> item = list ? list->ByObjectName(name) : nullptr;
        return item ? Rtl::As<IEMInstrumentSubClass>(item) : nullptr;
    };
    // The sub-type follows the class that was found, not just the instrument in the file. An
    // aiThermion file that ends up with PTExperiment gets "Pelto 1.0"; with TNExperiment it gets
    // "TN 1.2", while aiVKT gets "TN 1.3 0S".
    const std::string name = result->GetName();
    if (Rtl::SameText(name, "TNExperiment"))
        subClass = byName(instrumentType == aiVKT ? "TN 1.3 0S" : "TN 1.2");
    else if (Rtl::SameText(name, "PTExperiment"))
        subClass = byName("Pelto 1.0");
    else
        subClass = manager->GetDefInstrumentSubClass();
    return result;
}

Intf<IQblInterfaceList> TATFImporter::ImportMulti(const std::string& fileName) {
    Intf<IQblInterfaceList> result(Rtl::New<BaseRuntime::TQblInterfaceList>());
    Intf<IatfData> data = CoatfData::CreateInstance();
    data->ImportFile(fileName);
    // Read errors are raised before an experiment is created, so a damaged file set leaves nothing
    // half built.
    if (const std::string message = data->GetErrorMessage(); !message.empty())
        throw EImport(message, 1199, NelkoES_Warning,
                      "An error occurred while importing file " + fileName + "." + CRLF +
                          "Please verify that all ATF files exist and are valid.");
    Intf<IatfDataExtractor> extractor = CoatfDataExtractor::CreateInstance();
    extractor->SetData(data.get());
    Intf<Itn3Samples> samples = extractor->GetSamples();
    Intf<IFileABT> abt = data->GetFileABT();

    Intf<IEMInstrumentSubClass> subClass;
    // Class and sub-type are both settled before creation, because the object is made from the
    // class and its program list needs the sub-type.
    Intf<IObjectClass> expClass = IdentifyExperimentClass(abt->GetInstrumentType(), subClass);
    const std::string failed = "An error occurred while importing file " + fileName + "." + CRLF;
    if (!expClass) {
        const std::string text = failed + "The importer was unable to identify an appropriate experiment type for the data!";
        throw EImport(text, 1200, NelkoES_Warning, text);
    }
    if (!subClass) {
        const std::string text =
            failed + "The importer was unable to identify an appropriate instrument sub-type for the data!";
        throw EImport(text, 1201, NelkoES_Warning, text);
    }

    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(expClass.get(), nullptr, FileNameOnly(fileName));
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(made);
    result->AddInterface(experiment.get());

    Intf<BaseStore::IEMExpProvider> provider;
    if (Intf<BaseRuntime::IServiceManager> services = BaseRuntime::Nelko()->GetServiceManager())
        provider = Rtl::Supports<BaseStore::IEMExpProvider>(services->GetService(BaseStore::IEMExpProvider::IID));
    Intf<IExpModelExtension> extension = made->GetModelExtension();
    if (!provider || !extension)
        throw EImpExpRegistry("Internal error: the created experiment did not have an assigned ModelExtension!", 1202,
                              NelkoES_Warning);
    // Stays null when the extension is not a TExpModelExtension; InitializeNew is then called
    // without an instrument. Otherwise the instrument is requested by the file's sample and
    // channel counts.
    Intf<IInterface> instrument;
    if (auto* base = dynamic_cast<TExpModelExtension*>(extension.get()))
        instrument = base->AcquireImportInstrument(provider->GetPersistenceMgr().get(), samples->Count(),
                                                   data->GetFileFLO()->GetChannelCount());

    Intf<IExperimentDataSource> source = Rtl::As<IExperimentDataSource>(made);
    Intf<IBaseRun> run = source->GetRun();
    Intf<IBaseRunProtocol> protocol = run->GetProtocol();
    Intf<IEMRunProgramList> programs = ProgramList(protocol.get());
    // Emptied so that programs the new experiment may bring along do not stand in front of the
    // imported ones.
    RootOf(programs.get())->Clear(true, true);
    programs->SetInstrumentSubClass(subClass.get());

    experiment->InitializeNew(instrument.get());

    const std::string version = abt->GetRunVersion();
    Intf<BaseStore::IEMPersistent> persistent = Rtl::As<BaseStore::IEMPersistent>(made);
    // The emptiness test must come first because it guards the access to the first character. A
    // version that starts with a digit gets the prefix; other text is stored as it is.
    if (!version.empty() && version[0] >= '0' && version[0] <= '9')
        persistent->SetSWVersion(PreTNS4VersionPrefix + version);
    else
        persistent->SetSWVersion(version);

    DeviceModel::impZDRun::TEMRun* runObject = RunObject(run.get());
    // Checked before the run values are written, since the state, end time and user are set on the
    // class and not through IBaseRun.
    if (!runObject) throw EImpExpRegistry("The experiment's run is not a run of the instrument model.", 1202, NelkoES_Warning);
    runObject->SetInitialRunState(rsCompleted);
    runObject->SetEndTime(abt->GetABTDateTime());
    runObject->SetTechnician(abt->GetUserName());
    runObject->SetInstrumentID(abt->GetMachineNum());
    runObject->SetNotes(abt->GetExperimentalNotes());

    // The detection format comes first: the sample table and the acquisition data both take their
    // number of active channels from it.
    CreateDetectionFormat(data.get(), protocol.get());
    CreateSubset(experiment.get(), samples->Count());
    ImportSampleInfo(data.get(), samples.get(), experiment->GetAnalysisAndSampleInfo().get());
    ImportProtocolInfo(data.get(), protocol.get());
    // Must follow ImportProtocolInfo, which adds the programs. The number is an index from 0, so
    // three programs give 2 and an empty list gives -1.
    runObject->SetCompletedProgramNo(programs->GetCount() - 1);
    ImportData(data.get(), run.get(), samples.get());
    return result;
}

void TATFImporter::CreateDetectionFormat(IatfData* data, IBaseRunProtocol* protocol) {
    const std::int32_t n = data->GetFileFLO()->GetChannelCount();
    Intf<IDetectionFormatList> formats = ProgramList(protocol)->GetDetectionFormats();
    // The format gets as many channels as the FLO file holds, and is made the default so that
    // later lookups through the program list find it.
    Intf<IDetectionFormat> format = formats->AddLegacyFormat("ATF Format", n);
    formats->SetDefaultFormat(format.get());
    Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
    Intf<IAbtPrograms> abtPrograms = data->GetFileABT()->GetPrograms();
    if (abtPrograms && abtPrograms->GetSize() > 0)
        if (Intf<IAbtProgram> first = abtPrograms->GetItem(0)) {
            // The numerator of the first program picks the default channel for the whole format;
            // numerators of later programs are not consulted.
            Intf<IChannel> channel =
                channels->GetLegacyChannel(LegacyElement(first->GetNumerator()), channels->GetActiveCount());
            format->SetDefaultChannel(channel.get());
            format->SetDenominator(nullptr);
        }
    // Covers a file without programs as well as a numerator with no matching channel. With no
    // active channels there is no index 0 to choose, so the default stays unset.
    if (channels->GetActiveCount() > 0 && !format->GetDefaultChannel()) format->SetActiveDefaultChannelIndex(0);
}

void TATFImporter::ImportProtocolInfo(IatfData* data, IBaseRunProtocol* protocol) {
    Intf<IEMRunProgramList> programs = ProgramList(protocol);
    Intf<IEMList> programItems = Rtl::As<IEMList>(programs);
    Intf<IAbtPrograms> abtPrograms = data->GetFileABT()->GetPrograms();
    const std::int32_t count = abtPrograms ? abtPrograms->GetSize() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IAbtProgram> abtProgram = abtPrograms->GetItem(i);
        Intf<IEMRunProgram> program = Rtl::As<IEMRunProgram>(programs->CreateProgram());
        // The program joins the list before its values are filled in, and the segments below are
        // handled in the same order.
        programItems->Add(RootOf(program.get()).get(), true);
        program->SetCycles(abtProgram->GetNumCycles());
        Rtl::As<IEMNamedObject>(program)->SetName(abtProgram->GetProgramName());
        program->SetAnalysisMode(AnalysisMode(abtProgram->GetProgramType()));
        Intf<IEMRunSegmentList> segmentList = program->GetSegments();
        // Segments that a newly created program may already contain are removed, so the list
        // matches the file's.
        RootOf(segmentList.get())->Clear(true, true);
        Intf<IEMList> segmentItems = Rtl::As<IEMList>(segmentList);
        Intf<IAbtSegments> abtSegments = abtProgram->GetSegments();
        const std::int32_t segments = abtSegments ? abtSegments->GetSize() : 0;
        for (std::int32_t j = 0; j < segments; ++j) {
            Intf<IAbtSegment> abtSegment = abtSegments->GetItem(j);
            Intf<IEMRunSegment> segment = Rtl::As<IEMRunSegment>(program->CreateSegment());
            segmentItems->Add(RootOf(segment.get()).get(), true);
            const TATAcquisitionMode mode = AcquisitionMode(abtSegment->GetAcquisitionMode());
            Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(segment)->SetAcquisitionMode(mode);
            segment->SetStepDelay(TruncInt32(abtSegment->GetStepDelay()));
            // The limits lie just inside the range of a signed 64-bit integer; a step size beyond
            // them raises a range error.
            segment->SetStepSize(Truncated(abtSegment->GetStepSize(), -9.2e18, 9.2e18));
            segment->SetTarget(TruncInt32(abtSegment->GetTargetTemp()));
            // The hold time is stored in 16 bits without a sign. 65535.9 is cut to 65535, while
            // 65536 or -1 raises a range error and ends the import instead of wrapping around.
            segment->SetHold(static_cast<std::uint16_t>(Truncated(abtSegment->GetIncubationTime(), 0, 65535)));
            segment->SetSlope(abtSegment->GetTempTransRate());
            segment->SetTarget2(TruncInt32(abtSegment->GetSecondaryTemp()));
            // Applies to programs whose type gave no mode. The first segment with mode 1 or 2
            // decides, because after it the text is no longer "None": modes 0, 2, 1 give "Melting
            // Curves".
            if (program->GetAnalysisMode() == "None") {
                if (mode == 1)
                    program->SetAnalysisMode("Quantification");
                else if (mode == 2)
                    program->SetAnalysisMode("Melting Curves");
            }
        }
    }
}

void TATFImporter::CreateSubset(IEMExperiment* experiment, std::int32_t count) {
    Intf<IExperimentDataSource> source = Rtl::As<IExperimentDataSource>(Intf<IEMExperiment>(experiment));
    // A subset is made when the experiment has more samples than the file. With 32 against 20 it
    // holds the indexes 0 to 19; with equal counts the method returns without one.
    if (source->GetSamples()->GetCount() <= count) return;
    Intf<ISampleSubset> subset =
        Rtl::As<ISampleSubsetList>(source->GetSubsets())->AddNewItem(ImportedSubsetName, true, true, true);
    for (std::int32_t p = 0; p < count; ++p) subset->AddSample(p, true);
}

void TATFImporter::ImportSampleInfo(IatfData* data, Itn3Samples* samples, IAnlsAndSampleInfo* info) {
    Intf<IDetectionFormat> format = info->GetDetectionFormat();
    const std::int32_t active = format ? Rtl::As<IChannelList>(format)->GetActiveCount() : 0;
    // Selects the active channels from 0 to active - 1. Without active channels the range would
    // end at -1, so the selection is left alone.
    if (Intf<IEMIntegerSet> selected = info->GetSelectedChannels())
        if (auto* set = dynamic_cast<TEMIntegerSet*>(RootOf(selected.get()) ? RootOf(selected.get())->GetObject() : nullptr))
            if (active > 0) set->IncludeRange(0, active - 1);
    if (Intf<IPropertyList> analysis = info->GetAnalysisProperties())
        if (Intf<IProperty> units = analysis->PropertyByTypeName("Units"))
            units->SetAsString(data->GetFileABT()->GetUnits());
    // Difference between the rotor position and the place in the list, counted from 1, as last
    // seen on a sample that has a rotor position. It starts at 0, meaning that both numberings
    // agree.
    std::int32_t offset = 0;
    const std::int32_t channels = info->GetActiveChannelCount();
    for (std::int32_t i = 0; i < samples->Count(); ++i) {
        Intf<Itn3Sample> s = samples->GetItem(i);
        Intf<ISampleInfo> sampleInfo = info->GetSampleInfo(i);
        SetText(sampleInfo.get(), "Sample Name", s->GetName());
        SetText(sampleInfo.get(), "Notes", s->GetNotes());
        // The file has one concentration and one type for a sample, so the same values are
        // repeated in each channel.
        for (std::int32_t c = 0; c < channels; ++c) {
            if (Intf<IProperty> p = PropertyOf(sampleInfo.get(), "Concentration", c))
                SetDouble(p.get(), static_cast<double>(s->GetConcentration()));
            if (Intf<IProperty> p = PropertyOf(sampleInfo.get(), "Quantification Sample Type", c))
                SetOrdinal(p.get(), impATCImpExpService::TN3ToTN4SampleType(s->GetSampleType()));
        }
        const std::int32_t copyOf = s->GetCopyOf();
        // Turns a rotor position into a list index from 0; -1 means the sample is no replicate. If
        // the sample at index 2 has position 5, the offset becomes 5 - 3 = 2, and a later copy of
        // 5 gives 5 - 2 - 1 = 2. The subtraction runs in 64 bits so that it cannot overflow.
        const std::int32_t replicateOf =
            copyOf > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(copyOf) - offset - 1) : -1;
        // An invalid replicate costs the sample its link, not the whole import: the error is
        // reported quietly and the loop goes on. Other exceptions pass through.
        try {
            if (Intf<IProperty> p = PropertyOf(sampleInfo.get(), "Replicate of", -1)) {
                if (Intf<IGeneralReplicateProperty> r = Rtl::Supports<IGeneralReplicateProperty>(p))
                    r->SetReplOf(replicateOf);
                else
                    p->SetAsString(std::to_string(replicateOf));
            }
        } catch (EInvalidReplicate& e) {
            // The file name is added before the current exception is captured, so the handler
            // receives the longer message.
            e.SetMessage(e.Message() + " Filename: " + data->GetFileName());
            if (Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler())
                handler->SilentException(static_cast<std::uint32_t>(e.ErrorNo()), e.Severity(),
                                         std::current_exception(), Core::GetCurrentThreadId());
        }
        // Updated at the end of the pass, so a sample's own replicate link is still worked out
        // with the offset left by the samples before it.
        if (s->GetHasRotorPosition())
            offset = static_cast<std::int32_t>(static_cast<std::int64_t>(s->GetRotorPosition()) - (i + 1));
    }
}

void TATFImporter::ImportData(IatfData* data, IBaseRun* run, Itn3Samples* samples) {
    DeviceModel::impZDRun::TEMRun* runObject = RunObject(run);
    if (!runObject) throw EImpExpRegistry("The experiment's run is not a run of the instrument model.", 1202, NelkoES_Warning);
    Intf<IAcquisitionStore> store = Rtl::As<IAcquisitionStore>(
        intDUDuvModelSvc::ExpModel()->CreateObject("FloFileAcquisitionStore", RootOf(run).get(), std::string()));
    // The run receives the store before it is loaded; RawText later obtains its acquisitions from
    // the run's store.
    runObject->AssignAcquisitionStore(store.get());
    Intf<IDetectionFormat> format = run->GetProtocol()->GetPrograms()->GetDetectionFormat();
    const std::int32_t active = format ? Rtl::As<IChannelList>(format)->GetActiveCount() : 0;
    // Presents the FLO file as legacy data, limited to the extracted sample count and the active
    // channels of the run's format.
    Intf<ILegacyData> legacy(Rtl::New<TFloLegacyData>(data->GetFileFLO().get(), samples->Count(), active));
    store->LoadLegacyData(legacy.get());
    // Loading fills the store, so its modified mark is cleared afterwards; the freshly imported
    // data should not look like an edit.
    RootOf(store.get())->ClearModified();

    Intf<IatfFileTEM> tem = data->GetFileTEM();
    const TtcDoubleArray temperatures = tem->GetTemperatures();
    const TtcDoubleArray times = tem->GetTimes();
    Intf<IRWTemperatureLog> log = Rtl::As<IRWTemperatureLog>(run->GetTemperatureLog());
    // The lock must be released on both ways out, which is why the block below unlocks and
    // rethrows on an exception.
    log->LockProperties();
    try {
        log->SetCount(temperatures.Length());
        // The temperatures set the length. Surplus times are ignored, but too few would make the
        // loop read past the end, so that case raises a range error first.
        if (times.Length() < temperatures.Length()) RangeError();
        auto& logTimes = log->GetTimesArray();
        auto& logTemperatures = log->GetTemperaturesArray();
        const std::int32_t count = Rtl::As<IEMTemperatureLog>(log)->GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            // Times are kept as whole numbers without a sign in 32 bits. The fraction is dropped,
            // and a negative or larger value raises a range error.
            logTimes[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(Truncated(times[i], 0, 4294967295.0));
            logTemperatures[static_cast<std::size_t>(i)] = temperatures[i];
        }
    } catch (...) {
        log->UnlockProperties();
        throw;
    }
    log->UnlockProperties();
}

// ---- The raw acquisition export

bool TRawAcqExporter::SupportsObject(IInterface* object) {
    return object && Rtl::Supports<IEMExperiment>(Intf<IInterface>(object));
}

// Answers from the class alone, so support can be asked for without an object at hand.
bool TRawAcqExporter::SupportsObject(Rtl::TClass objectClass) {
    return objectClass && objectClass->Supports(IEMExperiment::IID);
}

std::int32_t TRawAcqExporter::HandleCompareAcquisition(IFilteredAcquisitionTable*, IAcquisitionTable* table,
                                                       std::int32_t index1, std::int32_t index2, void*) {
    // The item pointers are used between StartReading and StopReading, and the catch block keeps
    // the pair balanced when reading throws.
    table->StartReading();
    std::int32_t r = 0;
    try {
        const TAcquisition* a = table->GetItems(index1);
        const TAcquisition* b = table->GetItems(index2);
        // The sample number outranks the time: sample 1 at time 900 comes before sample 2 at time
        // 5. Equal samples are ordered by time, and equal times give 0.
        r = a->SampleNo < b->SampleNo ? -1 : a->SampleNo > b->SampleNo ? 1 : 0;
        if (r == 0) r = a->Time < b->Time ? -1 : a->Time > b->Time ? 1 : 0;
    } catch (...) {
        table->StopReading();
        throw;
    }
    table->StopReading();
    return r;
}

std::string TRawAcqExporter::RawText(IEMExperiment* experiment) {
    using impATCImpExpService::FixedNumber;
    using impATCImpExpService::GeneralNumber;
    Intf<IEMExperiment> e(experiment);
    Intf<IExperimentDataSource> source = Rtl::As<IExperimentDataSource>(e);
    Intf<BaseStore::IEMPersistent> persistent = Rtl::As<BaseStore::IEMPersistent>(e);
    Intf<IBaseRun> run = source->GetRun();
    Intf<IBaseRunProtocol> protocol = run->GetProtocol();
    // Each channel description ends with a tab, so the heading line closes with one, unlike the
    // data lines.
    std::string channelHeader;
    if (Intf<IDetectionFormat> format = protocol->GetPrograms()->GetDetectionFormat()) {
        Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
        for (std::int32_t i = 0; i < channels->GetActiveCount(); ++i)
            channelHeader += channels->GetActiveItems(i)->GetWaveLengthsDescription() + "\t";
    }
    std::string text = "Raw Data \t\tExperiment - " + persistent->GetName() + " (Run on " + persistent->GetSWVersion() +
                       ")" + CRLF;
    text += "SamplePos\tSampleName\tProg#\tSeg#\tCycle#\tTime\tTemp\t" + channelHeader + CRLF;

    // The store is taken from the run's IRunAcquisitions interface if it has one, otherwise from
    // the run object; a run with neither leaves it null.
    Intf<IBaseAcquisitionStore> store;
    if (Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(run)) store = acquisitions->GetAcquisitionStore();
    else if (DeviceModel::impZDRun::TEMRun* runObject = RunObject(run.get()))
        store = runObject->GetAcquisitionStore();
    Intf<IAcquisitionTable> source2 = store ? store->CreateAcquisitionTable() : nullptr;
    // Without acquisitions the result is still a valid text of two lines, the title and the column
    // headings.
    if (!source2) return text;
    Intf<IFilteredAcquisitionTable> sorted(Rtl::New<TFilteredAcquisitionTable>());
    sorted->SetDataSource(source2.get());
    // The sort callback captures this local by reference, so the sorted table must not be used
    // after this method returns.
    TRawAcqExporter comparer;
    sorted->SetOnCompare(
        [&comparer](IFilteredAcquisitionTable* sender, IAcquisitionTable* table, std::int32_t i1, std::int32_t i2,
                    void* data) { return comparer.HandleCompareAcquisition(sender, table, i1, i2, data); },
        &comparer);
    sorted->Sort(nullptr);
    Intf<IEMList> samples = source->GetSamples();
    Intf<IAcquisitionTable> rows = Rtl::As<IAcquisitionTable>(sorted);
    rows->StartReading();
    try {
        for (std::int32_t i = 0; i < rows->GetCount(); ++i) {
            const TAcquisition* a = rows->GetItems(i);
            std::string fluor;
            for (std::int32_t j = 0; j < a->GetChannelCount(); ++j) {
                if (j) fluor += "\t";
                fluor += FixedNumber(a->GetFluor(j));
            }
            std::string position, name;
            // A sample number outside the list leaves position and name empty, but the line is
            // still written so that no measurement is lost.
            if (a->SampleNo >= 0 && a->SampleNo < samples->GetCount())
                if (Intf<IEMSamplePosition> sample = Rtl::Supports<IEMSamplePosition>(samples->GetItems(a->SampleNo))) {
                    position = sample->GetPosAsStr();
                    name = sample->GetName();
                }
            // Program, segment and cycle count from 0 in the store and from 1 in the text, so 0 is
            // written as 1. Widening to 64 bits first keeps the addition from overflowing.
            text += position + "\t" + name + "\t" + std::to_string(static_cast<std::int64_t>(a->ProgramNo) + 1) + "\t" +
                    std::to_string(static_cast<std::int64_t>(a->SegmentNo) + 1) + "\t" +
                    std::to_string(static_cast<std::int64_t>(a->CycleNo) + 1) + "\t" + GeneralNumber(a->Time) + "\t" +
                    GeneralNumber(a->Temperature) + "\t" + fluor + CRLF;
        }
    } catch (...) {
        rows->StopReading();
        throw;
    }
    rows->StopReading();
    return text;
}

void TRawAcqExporter::Execute(const std::string& fileName, IInterface* object) {
    Intf<IEMExperiment> experiment = object ? Rtl::Supports<IEMExperiment>(Intf<IInterface>(object)) : nullptr;
    // Null or an object that is not an experiment ends the call before the file is opened, so an
    // existing file keeps its contents.
    if (!experiment) return;
    // Binary mode stops the platform from translating line ends, which would double the carriage
    // return on Windows. Opening before the text is built makes an unusable path fail early.
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) throw Rtl::EInOutError("Cannot create file \"" + fileName + "\".");
    const std::string text = RawText(experiment.get());
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Tested after closing, because buffered data may reach the disk as late as that and a full
    // disk would otherwise go unnoticed.
    if (!file) throw Rtl::EInOutError("Cannot write file \"" + fileName + "\".");
}

namespace {
// These objects register the classes while the program initialises its statics, so the names are
// known before the service is loaded. The importer and the service can also be found by an alias.
const Rtl::TClassRegistrar RegisterExporter(TRawAcqExporter::StaticClass());
const Rtl::TClassRegistrar RegisterImporter(TATFImporter::StaticClass());
const Rtl::TClassAliasRegistrar RegisterImporterAlias(TATFImporter::StaticClass(), ATFImporterName);
const Rtl::TClassRegistrar RegisterService(TATCImportExportService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterServiceAlias(TATCImportExportService::StaticClass(), "ATC_ImpExpService");
} // namespace

} // namespace BaseModelSupport
