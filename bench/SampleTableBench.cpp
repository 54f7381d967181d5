// A 384-sample table: every sample created through the model service and named, subsets made over it, one
// name edit, and the sample list written to and read from the XML object stream. Targets: table and subsets
// within 50 ms each, an edit within 2 ms, writing and reading within 100 ms. The sample information of the same
// table with 6 channels: 96 replicate groups of 4 made, automatic replicates over 384 samples, one name edit
// carried through its group.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/impDUDuvModel.h"
#include "model/impZDSchema.h"
#include "model/samples/impChannel.h"
#include "model/samples/impReplicateVisitors.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "persistence/uZDXML.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// The model service of the benchmark: creates the model's classes by class id or class name, wired as the
// model service wires them (owner notification, name).
class TBenchModelService : public TService, public IEMExpModelService {
    TN_CLASS(TBenchModelService, TService, IEMExpModelService)
    TN_FORWARD_ISERVICE(TService)
public:
    // An id in the table wins; any other string is looked up as a registered class name. If that
    // finds nothing either, the null class makes Make return null.
    static Rtl::TClass ClassOf(const std::string& id) {
        static const std::map<std::string, Rtl::TClass> ids = {
            {"EMSample", &TEMSample::StaticClass()},          {"SampleList", &TSampleList::StaticClass()},
            {"SampleSubset", &TSampleSubset::StaticClass()},  {"SampleSubsetList", &TSampleSubsetList::StaticClass()},
            {"EMList", &TEMList::StaticClass()},
            {"PropertyList", &TPropertyList::StaticClass()},  {"ChanPropList", &TChannelPropertiesList::StaticClass()},
            {"SamplePropInfo", &TSampleInfo::StaticClass()},  {"SampleInfoList", &TSampleInfoList::StaticClass()},
            {"EMContainer", &TEMContainer::StaticClass()},    {"ChannelProperty", &TChannelProperty::StaticClass()},
            {"GenSampleEditPosition", &TGeneralPositionProperty::StaticClass()},
            {"GenSampleEditReplicate", &TGeneralReplicateProperty::StaticClass()},
            {"GenSampleEditName", &TGeneralNameProperty::StaticClass()},
            {"GenSampleEditNotes", &TGeneralNotesProperty::StaticClass()},
            {"TargetName", &TTargetNameProperty::StaticClass()}};
        auto it = ids.find(id);
        return it != ids.end() ? it->second : Rtl::GetClass(id);
    }
    // The owner is wired up before the name is set, so the naming already happens under that
    // owner, and AfterCreateObject runs last on a complete object. An empty name, or an object
    // without IEMNamedObject, skips the naming step.
    Intf<IEMRoot> Make(Rtl::TClass cls, IEMRoot* owner, const std::string& name) {
        if (!cls) return nullptr;
        // The reference is taken straight after creation, so the object stays held while the
        // following calls pass it around.
        Intf<IEMRoot> obj = cls->Create()->GetInterface<IEMRoot>();
        if (owner) owner->SetupChildModification(obj.get());
        if (!name.empty())
            if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(obj)) named->SetName(name);
        obj->AfterCreateObject();
        return obj;
    }
    Intf<IEMRoot> CreateObject(const std::string& id, IEMRoot* owner, const std::string& name) override {
        return Make(ClassOf(id), owner, name);
    }
    Intf<IEMRoot> CreateObject(IObjectClass* c, IEMRoot* owner, const std::string& name) override {
        return Make(c->GetNativeClass(), owner, name);
    }
    Intf<IEMRoot> CreateObject(Rtl::TClass cls, IEMRoot* owner, const std::string& name) override {
        return Make(cls, owner, name);
    }
    // The remaining queries have nothing behind them here: callers get null or an empty string and
    // must cope without extensions, macros or a schema.
    Intf<IExpModelExtension> FindExtension(IObjectClass*) override { return nullptr; }
    std::string GetDefaultAnalysisType() override { return {}; }
    std::string GetDefaultExperimentClassName() override { return {}; }
    Intf<IEMMacroEngine> GetMacroEngine() override { return nullptr; }
    Intf<IEMSchema> GetModelSchema() override { return nullptr; }
};

struct TBenchModel {
    // Two global hooks are set: the service the model code asks for, and the creator the XML
    // reader uses for objects it meets. Both must be in place before the first object is made or
    // read.
    TBenchModel() {
        Service = Intf<TBenchModelService>(Rtl::New<TBenchModelService>());
        intDUDuvModelSvc::ExpModelImplementor() = Intf<IEMExpModelService>(static_cast<IEMExpModelService*>(Service.get()));
        // A class name from the stream takes precedence over the class passed in and goes through
        // the same id lookup as CreateObject. The lambda captures this object, so it must live as
        // long as the hook can be called.
        BaseStore::uZDXML::ClassCreator() = [this](Rtl::TClass cls, const std::string& name, Rtl::TObject*) {
            return Intf<Rtl::IInterface>(Service->Make(name.empty() ? cls : TBenchModelService::ClassOf(name), nullptr, "").get());
        };
    }
    Intf<TBenchModelService> Service;
};

TBenchModel& Model() {
    // Built on the first call and kept until the process exits, which keeps the captured pointer
    // in the XML hook valid throughout the benchmarks.
    static TBenchModel model;
    return model;
}

// Names count from 1 and positions from 0, so the sample at position 0 is "Sample 1" and the last
// of 384 is "Sample 384" at position 383. The samples are created without an owner and then added
// to the list.
Intf<IEMList> MakeTable(int count) {
    Intf<IEMList> list = Rtl::Supports<IEMList>(Model().Service->CreateObject("SampleList", nullptr, ""));
    for (int p = 0; p < count; ++p) {
        Intf<IEMRoot> s = Model().Service->CreateObject("EMSample", nullptr, "Sample " + std::to_string(p + 1));
        Rtl::Supports<IEMSample>(s)->SetPosition(p);
        list->Add(s.get(), true);
    }
    return list;
}

void BM_NamedTable384(benchmark::State& state) {
    // The table is a temporary that dies at the end of the statement, so the time covers freeing
    // it as well as building it.
    for (auto _ : state) benchmark::DoNotOptimize(MakeTable(384));
}
BENCHMARK(BM_NamedTable384)->Unit(benchmark::kMillisecond);

// The sample table is built once outside the timing; each iteration makes a new subset list over
// it and frees the previous iteration's objects as they leave scope.
void BM_Subsets96x4(benchmark::State& state) {
    Intf<IEMList> table = MakeTable(384);
    for (auto _ : state) {
        Intf<IEMList> subsets = Rtl::Supports<IEMList>(Model().Service->CreateObject("SampleSubsetList", nullptr, ""));
        Intf<ISampleSubsetList> list = Rtl::Supports<ISampleSubsetList>(subsets);
        list->CreateDefaultSubset(Rtl::Supports<ISampleList>(table).get(), "");
        for (int g = 0; g < 96; ++g) {
            Intf<ISampleSubset> s = list->AddNewItem("", true, true, false);
            // Group g takes samples 4g to 4g + 3, so group 0 has 0 to 3 and group 95 has 380 to
            // 383. Each sample lands in exactly one of the 96 groups, besides the default subset.
            for (int k = 0; k < 4; ++k) s->AddSample(g * 4 + k, true);
        }
        benchmark::DoNotOptimize(subsets);
    }
}
BENCHMARK(BM_Subsets96x4)->Unit(benchmark::kMillisecond);

void BM_NameEdit(benchmark::State& state) {
    Intf<IEMList> table = MakeTable(384);
    // Index 200 is "Sample 201", near the middle of the list. The growing number gives each
    // iteration a name different from the current one, so no call sets an unchanged value.
    Intf<IEMNamedObject> sample = Rtl::Supports<IEMNamedObject>(table->GetItems(200));
    int n = 0;
    for (auto _ : state) sample->SetName("Edited " + std::to_string(++n));
}
BENCHMARK(BM_NameEdit)->Unit(benchmark::kMicrosecond);

void BM_WriteTable384(benchmark::State& state) {
    Intf<IEMList> table = MakeTable(384);
    for (auto _ : state) benchmark::DoNotOptimize(BaseStore::uZDXML::ObjectToXMLString(table.get(), false, true, false, 0));
}
BENCHMARK(BM_WriteTable384)->Unit(benchmark::kMillisecond);

void BM_ReadTable384(benchmark::State& state) {
    // The text is produced once, outside the timing, with the same arguments as in the writing
    // benchmark. Building the table also sets the class creator hook that the reader needs.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(MakeTable(384).get(), false, true, false, 0);
    for (auto _ : state) {
        // Each pass reads into a new, empty list, so nothing is left over from the previous one.
        // Creating and freeing that list is part of the measured time.
        Intf<IEMList> table = Rtl::Supports<IEMList>(Model().Service->CreateObject("SampleList", nullptr, ""));
        BaseStore::uZDXML::XMLStringToObject(xml, table.get(), nullptr, true, false, true);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ReadTable384)->Unit(benchmark::kMillisecond);

// ---- Sample information with 6 channels

// The experiment of the sample-information benchmarks, with a one-program run on the plain container.
class TBenchExperiment : public Rtl::TInterfacedObject,
                         public IExperimentDataSource,
                         public IAnlsAndSampleInfo,
                         public IBaseRun,
                         public IBaseRunProtocol,
                         public IBaseRunProgramList {
    // A single object answers for the experiment data, the sample information, the run, its
    // protocol and its program list, sharing one reference count. The casts in the getters below
    // pick which of these interfaces is handed out.
    TN_CLASS(TBenchExperiment, Rtl::TInterfacedObject, IExperimentDataSource, IAnlsAndSampleInfo, IBaseRun,
             IBaseRunProtocol, IBaseRunProgramList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Nearly all sample information calls forward to this table without a null check, so it must
    // be set before the first of them and not used after Release has cleared it.
    Intf<ISampleInfoList> Table;
    Intf<IEMContainer> Container;
    Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override {
        return Intf<IAnlsAndSampleInfo>(static_cast<IAnlsAndSampleInfo*>(this));
    }
    Intf<IBaseRun> GetRun() override { return Intf<IBaseRun>(static_cast<IBaseRun*>(this)); }
    Intf<IEMList> GetSubsets() override { return nullptr; }
    std::int32_t GetSampleInfoCount() override { return Table->GetSampleCount(); }
    void SetSampleInfoCount(std::int32_t count) override { Table->SetSampleCount(count); }
    Intf<ISampleInfo> GetSampleInfo(std::int32_t i) override { return Table->GetSampleInfo(i); }
    Intf<IPropertyTypeList> GetAvailableAnalysisPropertyTypes() override { return nullptr; }
    Intf<IPropertyTypeList> GetAvailableSamplePropertyTypes() override { return Table->GetDefaultSamplePropertyTypes(); }
    Intf<ISampleInfo> FindSampleInfo(const std::string& text) override { return Table->GetByPosAsStr(text); }
    // Stays null unless TEditorFile sets it; the other benchmarks run without selected channels.
    Intf<IEMIntegerSet> Selected;
    Intf<IEMIntegerSet> GetSelectedChannels() override { return Selected; }
    void BeginUpdate() override { Rtl::As<IEMRoot>(Table)->BeginUpdate(); }
    void EndUpdate() override { Rtl::As<IEMRoot>(Table)->EndUpdate(); }
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(static_cast<IBaseRunProtocol*>(this)); }
    Intf<IBaseRunProgramList> GetPrograms() override {
        return Intf<IBaseRunProgramList>(static_cast<IBaseRunProgramList*>(this));
    }
    // The number of programs in the list, not of samples or channels.
    std::int32_t GetCount() override { return 1; }
    // Six channels.
    Intf<IDetectionFormat> Format;
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
};

// Each row pairs the name a property is later looked up by with the class id it is created from.
// For "Replicate of" the id is "GenSampleEditReplicate", which ClassOf turns into
// TGeneralReplicateProperty. The order of the rows is kept.
Intf<IPropertyTypeList> TypeList(std::initializer_list<std::pair<const char*, const char*>> rows) {
    Intf<IPropertyTypeList> list(Rtl::New<TPropertyTypeList>());
    for (auto [name, cls] : rows) {
        Intf<ISamplePropertyType> type(Rtl::New<TSamplePropertyType>());
        type->SetName(name);
        type->SetPropertyClass(cls);
        list->AddPropertyType(type.get());
    }
    return list;
}

// A 384-sample information table with 6 channels, every sample's properties and channel lists made.
Intf<TBenchExperiment> MakeInfoTable() {
    // Both type lists are made once and handed to every table, so building them costs time only in
    // the first call.
    static Intf<IPropertyTypeList> sampleTypes =
        TypeList({{"Position", "GenSampleEditPosition"}, {"Replicate of", "GenSampleEditReplicate"},
                  {"Sample Name", "GenSampleEditName"}, {"Notes", "GenSampleEditNotes"}});
    static Intf<IPropertyTypeList> channelTypes = TypeList({{"Target Name", "TargetName"}});
    Intf<TBenchExperiment> experiment(Rtl::New<TBenchExperiment>());
    experiment->Container = Rtl::As<IEMContainer>(Model().Service->CreateObject("EMContainer", nullptr, ""));
    // The format is made directly and not through the service, so Make's steps do not run for it.
    // The casts select its IEMRoot interface before the others are asked for.
    experiment->Format = Rtl::As<IDetectionFormat>(
        Intf<IEMRoot>(static_cast<IEMRoot*>(static_cast<TEMRoot*>(Rtl::New<TDetectionFormat>()))));
    for (int c = 0; c < 6; ++c) Rtl::As<IChannelList>(experiment->Format)->AddNewChannel("Channel " + std::to_string(c));
    experiment->Table = Rtl::As<ISampleInfoList>(Model().Service->CreateObject("SampleInfoList", nullptr, ""));
    // Property types and channel count are set before the sample count, so the samples are set up
    // against a complete description. The experiment is connected only after the table has its 384
    // entries.
    experiment->Table->SetDefaultSamplePropertyTypes(sampleTypes.get());
    experiment->Table->SetDefaultChannelPropertyTypes(channelTypes.get());
    experiment->Table->SetActiveChannelCount(6);
    experiment->Table->SetSampleCount(384);
    Rtl::As<IExpDataAware>(experiment->Table)->SetExpData(static_cast<IExperimentDataSource*>(experiment.get()));
    for (std::int32_t p = 0; p < 384; ++p) {
        Intf<ISampleInfo> info = experiment->Table->GetSampleInfo(p);
        // The returned lists are dropped; the calls are made so that properties created on first
        // request already exist when a benchmark starts. That is one call per sample here and
        // 2,304 for the channels.
        info->GetSampleProperties();
        for (std::int32_t c = 0; c < 6; ++c) info->GetChannelProperties(c);
    }
    return experiment;
}

// The experiment holds the table, and the table has been given the experiment. Clearing the inner
// references first breaks that circle, which dropping the last outside reference alone might not
// do.
void Release(Intf<TBenchExperiment>& experiment) {
    experiment->Table = nullptr;
    experiment->Format = nullptr;
    experiment = nullptr;
}

// Channel -1 asks for a property of the sample as a whole; channel properties such as "Target
// Name" are asked for with 0 to 5.
Intf<IProperty> ReplicateOf(TBenchExperiment* experiment, std::int32_t p) {
    return experiment->Table->GetSampleInfo(p)->PropertyByType("Replicate of", -1);
}

// Each group has its own visitor, which is shown four consecutive samples and then applied. The
// first one visited becomes the sample the others replicate: in group 95, sample 383 ends up as a
// replicate of 380.
void MakeGroups(TBenchExperiment* experiment) {
    for (std::int32_t g = 0; g < 96; ++g) {
        TMakeReplicatesVisitor make;
        make.AnlsAndSampleInfo = experiment->GetAnlsAndSampleInfo();
        for (std::int32_t k = 0; k < 4; ++k) make.Visitor(ReplicateOf(experiment, g * 4 + k).get());
        make.ApplyChanges();
    }
}

void BM_InfoTable384x6Channels(benchmark::State& state) {
    for (auto _ : state) {
        Intf<TBenchExperiment> experiment = MakeInfoTable();
        benchmark::DoNotOptimize(experiment);
        // Freeing the table is kept out of the time here, unlike in BM_NamedTable384, so the two
        // results do not measure the same span.
        state.PauseTiming();
        Release(experiment);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InfoTable384x6Channels)->Unit(benchmark::kMillisecond);

void BM_ReplicateGroups96x4(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Grouping changes the table, so every iteration starts from a new one, built while the
        // clock is stopped.
        Intf<TBenchExperiment> experiment = MakeInfoTable();
        state.ResumeTiming();
        MakeGroups(experiment.get());
        state.PauseTiming();
        // The last sample stands for the whole run: 383 must point to 380, the first of its group.
        // A different answer marks the benchmark as failed, so a fast time cannot come from work
        // that was not done.
        if (Rtl::As<IGeneralReplicateProperty>(ReplicateOf(experiment.get(), 383))->GetReplOf() != 380)
            state.SkipWithError("groups not made");
        Release(experiment);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplicateGroups96x4)->Unit(benchmark::kMillisecond);

void BM_AutoReplicates384(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Intf<TBenchExperiment> experiment = MakeInfoTable();
        // Integer division gives four neighbours the same name: samples 0 to 3 are "Mix 0" and 380
        // to 383 are "Mix 95". Equal names are what the visitor has to find, so the result should
        // match the groups made by hand.
        for (std::int32_t p = 0; p < 384; ++p)
            experiment->Table->GetSampleInfo(p)->PropertyByType("Sample Name", -1)->SetAsString("Mix " + std::to_string(p / 4));
        state.ResumeTiming();
        // One visitor sees all 384 samples and is applied once, in contrast to MakeGroups with its
        // 96 visitors.
        TAutoReplicatesVisitor autoGroups;
        autoGroups.AnlsAndSampleInfo = experiment->GetAnlsAndSampleInfo();
        for (std::int32_t p = 0; p < 384; ++p) autoGroups.Visitor(ReplicateOf(experiment.get(), p).get());
        autoGroups.ApplyChanges();
        state.PauseTiming();
        if (Rtl::As<IGeneralReplicateProperty>(ReplicateOf(experiment.get(), 383))->GetReplOf() != 380)
            state.SkipWithError("groups not found");
        Release(experiment);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutoReplicates384)->Unit(benchmark::kMillisecond);

void BM_GroupNameEdit(benchmark::State& state) {
    Intf<TBenchExperiment> experiment = MakeInfoTable();
    MakeGroups(experiment.get());
    // Sample 201 is in group 50, which covers 200 to 203 and has 200 as its first sample. The edit
    // is made on a replicate, so it has to travel to the first sample as well.
    Intf<IProperty> name = experiment->Table->GetSampleInfo(201)->PropertyByType("Sample Name", -1);
    Intf<IProperty> master = experiment->Table->GetSampleInfo(200)->PropertyByType("Sample Name", -1);
    int n = 0;
    for (auto _ : state) name->SetAsString("Edited " + std::to_string(++n));
    // Checked once after the loop, against the last edit: both samples must show the same name.
    if (master->GetAsString() != name->GetAsString()) state.SkipWithError("edit not propagated");
    Release(experiment);
}
BENCHMARK(BM_GroupNameEdit)->Unit(benchmark::kMicrosecond);

// ---- The sample table as a delimited text file: 384 samples x 6 selected channels (2,304 rows)

class TBenchChannels : public Rtl::TInterfacedObject, public IEMIntegerSet {
    TN_CLASS(TBenchChannels, Rtl::TInterfacedObject, IEMIntegerSet)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return 6; }
    std::int32_t GetItems(std::int32_t i) override { return i; }
};

struct TEditorFile {
    TEditorFile() {
        // The static makes registration happen once per process, although a TEditorFile is built
        // for each call of either file benchmark.
        static const bool registered = [] {
            RegisterGeneralColumnImporters();
            RegisterGeneralColumnExporters();
            return true;
        }();
        (void)registered;
        Experiment = MakeInfoTable();
        Experiment->Selected = Intf<IEMIntegerSet>(static_cast<IEMIntegerSet*>(Rtl::New<TBenchChannels>()));
        Intf<IChannelList> channels = Rtl::As<IChannelList>(Experiment->Format);
        // The six ranges step by 10: channel 0 is "450-500" and channel 5 is "500-550", so every
        // channel has its own description.
        for (int c = 0; c < 6; ++c)
            channels->GetChannelItems(c)->SetWaveLengthsDescription(std::to_string(450 + 10 * c) + "-" +
                                                                    std::to_string(500 + 10 * c));
        for (std::int32_t p = 0; p < 384; ++p) {
            Intf<ISampleInfo> info = Experiment->Table->GetSampleInfo(p);
            // The comma in the name and the line break in the notes are there on purpose: both
            // have to survive being written to and read from a delimited file.
            info->PropertyByType("Sample Name", -1)->SetAsString("Mix, " + std::to_string(p));
            info->PropertyByType("Notes", -1)->SetAsString("first line\r\nsecond line");
            for (std::int32_t c = 0; c < 6; ++c)
                info->PropertyByType("Target Name", c)->SetAsString("Target " + std::to_string(c));
        }
        // The exporter takes its samples from a subset, and a subset needs a sample list. This
        // second table supplies one with the same 384 positions as the information table.
        Master = MakeTable(384);
        Subsets = Rtl::Supports<IEMList>(Model().Service->CreateObject("SampleSubsetList", nullptr, ""));
        Rtl::Supports<ISampleSubsetList>(Subsets)->CreateDefaultSubset(Rtl::Supports<ISampleList>(Master).get(), "");
        // The process id keeps two benchmark processes running at once from writing to the same
        // file.
        File = (std::filesystem::temp_directory_path() / ("sample_table_bench_" + std::to_string(::getpid()) + ".txt")).string();
    }
    // The subsets go before the sample list they were made over. Selected is cleared here because
    // Release does not touch it.
    ~TEditorFile() {
        std::filesystem::remove(File);
        Subsets = nullptr;
        Master = nullptr;
        Experiment->Selected = nullptr;
        Release(Experiment);
    }
    IAnlsAndSampleInfo* Info() { return static_cast<IAnlsAndSampleInfo*>(Experiment.get()); }
    // Every call uses a new exporter on the same file name, so overwriting has to be allowed for
    // the second and later iterations. The default subset covers the whole table.
    void Export() {
        Intf<TSampleEditorExporter> exporter(Rtl::New<TSampleEditorExporter>());
        exporter->SetInfo(Info());
        exporter->SetSubset(Rtl::Supports<ISampleSubsetList>(Subsets)->GetDefaultSubset().get());
        exporter->SetFilename(File);
        exporter->SetAllowOverwrite(true);
        exporter->SetDelimiter(cidTab);
        exporter->Export();
    }
    // The file must already exist, so Export comes first. Scan runs before Import on a new
    // importer each time, with the first line taken as a header; the result is the number of
    // errors, 0 meaning that none were reported.
    std::size_t Import() {
        Intf<TSampleEditorImporter> importer(Rtl::New<TSampleEditorImporter>());
        importer->SetInfo(Info());
        importer->SetFilename(File);
        importer->SetAssumeHeaderExists(true);
        importer->Scan();
        importer->Import();
        return importer->GetImportErrors().size();
    }
    Intf<TBenchExperiment> Experiment;
    Intf<IEMList> Master, Subsets;
    std::string File;
};

void BM_SampleEditorExport384x6(benchmark::State& state) {
    TEditorFile file;
    for (auto _ : state) file.Export();
    // Each export replaces the file, so the size read after the loop is that of one export and not
    // a sum over the iterations.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.File));
}
BENCHMARK(BM_SampleEditorExport384x6)->Unit(benchmark::kMillisecond);

void BM_SampleEditorImport384x6(benchmark::State& state) {
    TEditorFile file;
    file.Export();
    // Every other sample's values differ from the file's, so half of the table is written back each time.
    for (auto _ : state) {
        state.PauseTiming();
        // An import puts the file's values back, so the 192 even samples have to be changed again
        // before every pass, outside the timing. Without this, later imports would find nothing to
        // write.
        for (std::int32_t p = 0; p < 384; p += 2) {
            Intf<ISampleInfo> info = file.Experiment->Table->GetSampleInfo(p);
            info->PropertyByType("Sample Name", -1)->SetAsString("changed");
            info->PropertyByType("Target Name", 3)->SetAsString("changed");
        }
        state.ResumeTiming();
        if (file.Import() != 0) state.SkipWithError("import errors");
    }
    // Sample 0 is among those changed to "changed", so finding "Mix, 0" shows that the import
    // restored it from the file with its comma intact.
    if (file.Experiment->Table->GetSampleInfo(0)->PropertyByType("Sample Name", -1)->GetAsString() != "Mix, 0")
        state.SkipWithError("not imported");
}
BENCHMARK(BM_SampleEditorImport384x6)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
