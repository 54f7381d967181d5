// Object files and the MAT export at plate scale: a 96-well experiment (45 cycles, 2 channels, 3 analyses) written
// as an object file (aim 50 ms), read back (aim 100 ms), its templated-experiment policy checked (aim 50 ms); a MAT
// export of 384 x 45 x 6 readings (aim 200 ms).
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impAcquisitionTable.h"
#include "model/impDUDuvModel.h"
#include "model/impTemperatureLog.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/intMatLabService.h"
#include "model/support/impZDMatLabExpService.h"
#include "model/support/impZDXMLImpExpService.h"
#include "model/support/uEMPolicy.h"
#include "model/uModelClassIds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace BaseModel;
using namespace BaseModelSupport;
using Rtl::Intf;

// Lays the readings out cycle by cycle, with the samples in order inside each cycle. Cycle 3 of
// sample 5 in a 96-sample table is row 2 * 96 + 4 = 196. Every row is filled, since c * samples +
// s runs through 0 to samples * cycles - 1.
Intf<IAcquisitionTable> Readings(std::int32_t samples, std::int32_t cycles, std::int32_t channels) {
    Intf<IEMAcquisitionTable> object(Rtl::New<TEMAcquisitionTable>());
    // The item class and the channel count are set before SetCount sizes the table, and the rows
    // are filled only after that.
    object->SetItemClass(&T8ByteFluorAcquisition::StaticClass());
    Intf<IRWAcquisitionTable> table = object->GetTable();
    table->SetChannelCount(channels);
    table->SetCount(samples * cycles);
    for (std::int32_t c = 0; c < cycles; ++c)
        for (std::int32_t s = 0; s < samples; ++s) {
            TAcquisition* a = table->GetItems(c * samples + s);
            a->CycleNo = c + 1;
            a->SampleNo = s + 1;
            a->ProgramNo = 2;
            // Steps through 60.0, 60.125 and 60.25 from cycle to cycle, values a double holds
            // exactly.
            a->Temperature = 60.0 + (c % 3) * 0.125;
            // Sample, cycle and channel all enter the value: s = 4, c = 2, ch = 1 gives 1000 + 14
            // + 3 + 1 = 1018.
            for (std::int32_t ch = 0; ch < channels; ++ch) a->SetRawFluor(ch, 1000.0 + s * 3.5 + c * c * 0.75 + ch);
        }
    return table;
}

// A completed run that is its own protocol and program list: GetProtocol and GetPrograms hand back
// the same object. The readings are put in from outside, by TBenchFramework::Experiment.
class TBenchRun : public TEMNamedObject,
                  public IBaseRun,
                  public IBaseRunProtocol,
                  public IBaseRunProgramList,
                  public IEMRunInternal,
                  public IRawAcquisitionSource {
    TN_CLASS(TBenchRun, TEMNamedObject, IBaseRun, IBaseRunProtocol, IBaseRunProgramList, IEMRunInternal,
             IRawAcquisitionSource)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    TEMRunState State = rsCompleted;
    // Null until Experiment fills it in; SaveToStream then leaves out the column list.
    Intf<IAcquisitionTable> Raw;
    Intf<IDetectionFormat> Format;
    Intf<IEMContainer> Container;
    Intf<IEMTemperatureLog> Log;
    // Creates the parts the getters hand out before passing on to the inherited Constructed. The
    // two channels match the two Experiment asks Readings for.
    void Constructed() override {
        Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
        Format = Rtl::As<IDetectionFormat>(model->CreateObject("DetectionFormat", AsEMRoot(), "Format"));
        Rtl::As<IChannelList>(Format)->AddNewChannel("FAM");
        Rtl::As<IChannelList>(Format)->AddNewChannel("HEX");
        Container = Rtl::As<IEMContainer>(model->CreateObject("EMContainer", nullptr, ""));
        Log = Rtl::As<IEMTemperatureLog>(model->CreateObject(&TEMTemperatureLog::StaticClass(), AsEMRoot(), ""));
        TEMNamedObject::Constructed();
    }
    Intf<IBaseRunProtocol> GetProtocol() override { return Intf<IBaseRunProtocol>(this); }
    TEMRunState GetState() override { return State; }
    Intf<IEMTemperatureLog> GetTemperatureLog() override { return Log; }
    void SetExperiment(Rtl::IInterface*) override {}
    void InitializeNew(Rtl::IInterface*) override {}
    void LookupColorCompObj() override {}
    Intf<IBaseRunProgramList> GetPrograms() override { return Intf<IBaseRunProgramList>(this); }
    std::int32_t GetCount() override { return 1; }
    Intf<IDetectionFormat> GetDetectionFormat() override { return Format; }
    Intf<IEMContainer> GetContainer() override { return Container; }
    void SetInitialRunState(TEMRunState state) override { State = state; }
    Intf<IAcquisitionTable> GetRawAcquisitions() override { return Raw; }
    // Writes the inherited fields, the state and then the columns. LoadFromStream reads in the
    // same order, so a change here needs the same change there.
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMNamedObject::SaveToStream(w, owner);
        w->WriteInteger(State, "State");
        // The readings as the table's columns: what makes an experiment's object file large.
        BaseModel::TStringDynArray names, texts;
        if (auto table = Rtl::Supports<IRWAcquisitionTable>(Raw)) {
            table->CreateCompressedTable(names, texts);
            w->WriteStartList(static_cast<std::int32_t>(names.size()), "Acq_Columns");
            // The two arrays run in parallel: texts[i] is the content of the column called
            // names[i].
            for (std::size_t i = 0; i < names.size(); ++i) w->WriteListItem(texts[i], names[i]);
            w->WriteEndList();
        }
    }
    // Reads the columns only to get past them, so a run read back has its state but no readings in
    // Raw.
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMNamedObject::LoadFromStream(r, owner, version);
        // The present state is passed along as the default.
        State = static_cast<TEMRunState>(r->ReadInteger("State", State));
        const std::int32_t n = r->ReadStartList("Acq_Columns");
        for (std::int32_t i = 0; i < n; ++i) (void)r->ReadListItem();
        // A negative count stands for a list that is not there, which happens when the run had no
        // table to save. An empty list still has to be closed.
        if (n >= 0) r->ReadEndList();
    }
};

// Differs from its base only in the run it creates. Experiment relies on this when it casts the
// run to TBenchRun.
class TBenchExperiment : public TEMExperiment {
    TN_CLASS(TBenchExperiment, TEMExperiment)
protected:
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(&TBenchRun::StaticClass(), AsEMRoot(), "Run"));
    }
};

// Carries 96 thresholds, one for each well, as its payload; the remaining overrides do nothing or
// return fixed values.
class TBenchAnalysis : public TEMPersistent, public ICoreAnalysis, public IExpDataAware {
    TN_CLASS(TBenchAnalysis, TEMPersistent, ICoreAnalysis, IExpDataAware)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    std::vector<double> Thresholds = std::vector<double>(96, 0.25);
    void SetExpData(IExperimentDataSource*) override {}
    bool GetIgnoreTemplateCC() override { return false; }
    void SetIgnoreTemplateCC(bool) override {}
    std::string GetShortName() override { return {}; }
    void SaveToStream(BaseRuntime::IQblStreamWriter* w, Rtl::TObject* owner) override {
        TEMPersistent::SaveToStream(w, owner);
        w->WriteDoubleArray(Thresholds, "Thresholds");
    }
    void LoadFromStream(BaseRuntime::IQblStreamReader* r, Rtl::TObject* owner, std::uint16_t version) override {
        TEMPersistent::LoadFromStream(r, owner, version);
        Thresholds = r->ReadDoubleArray("Thresholds", 0);
    }
};

// These objects are built before main, in the order they stand here, so the classes are registered
// before Bench creates anything from them.
const Rtl::TClassRegistrar RegisterBenchRun(TBenchRun::StaticClass());
const Rtl::TClassRegistrar RegisterBenchExperiment(TBenchExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterBenchAnalysis(TBenchAnalysis::StaticClass());
// The first column is the name given to CreateObject, as with "BenchExperiment" and
// "BenchAnalysis" in Experiment. The run is created through its class instead.
const TModelClassIdsRegistrar BenchClassIds({
    {"BenchExperiment", "Experiment of the benchmark", "Experiment", &TBenchExperiment::StaticClass()},
    {"BenchRun", "Run of the benchmark", "Other", &TBenchRun::StaticClass()},
    {"BenchAnalysis", "Analysis of the benchmark", "Other", &TBenchAnalysis::StaticClass()},
});

struct TBenchFramework {
    // Declared ahead of Service, so it is destroyed after it and the service reference is let go
    // while the framework still stands.
    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    TBenchFramework() {
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        // Package use is on only while the service is registered and MathBridge is called, and off
        // again before AfterLoad.
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        (void)MathBridge();
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
    }
    // Builds a new experiment on each call: a run with 96 * 45 = 4320 readings, 96 samples and
    // three analyses of one class that differ by name.
    Intf<IEMRoot> Experiment() {
        Intf<IEMRoot> e = Service->CreateObject("BenchExperiment", nullptr, "Plate 96");
        // Goes from the interface to the object behind it, because Raw is a field of TBenchRun and
        // not part of an interface. The cast would give null for a run of another class.
        auto* run = dynamic_cast<TBenchRun*>(Rtl::As<IEMRoot>(Rtl::As<IExperimentDataSource>(e)->GetRun())->GetObject());
        run->Raw = Readings(96, 45, 2);
        Rtl::As<IExperimentDataSource>(e)->GetAnlsAndSampleInfo()->SetSampleInfoCount(96);
        for (const char* name : {"Abs Quant", "Tm Calling", "Genotyping"})
            Rtl::As<IEMList>(Rtl::As<IEMExperiment>(e)->GetAnalyses())->Add(Service->CreateObject("BenchAnalysis", nullptr, name).get());
        return e;
    }
};

// Set up on the first call and kept until the program ends. The benchmarks call it before their
// loops, so the setup is not timed.
TBenchFramework& Bench() {
    static TBenchFramework bench;
    return bench;
}

void BM_WriteObjectFile(benchmark::State& state) {
    Intf<IEMRoot> e = Bench().Experiment();
    // The process id keeps benchmarks running at the same time from writing to one file. Each pass
    // writes to the same name.
    const std::string file = "/tmp/tn_object_file_bench_" + std::to_string(::getpid()) + ".kxo";
    Intf<TZD_XMLExporter> exporter(Rtl::New<TZD_XMLExporter>());
    for (auto _ : state) exporter->Execute(file, e.get());
    // Builds the text once more after the loop to get its size, which leaves the timing alone.
    state.counters["bytes"] = static_cast<double>(impZDXMLImpExpService::ObjectFileText(e.get()).size());
    std::remove(file.c_str());
}
BENCHMARK(BM_WriteObjectFile)->Unit(benchmark::kMillisecond);

void BM_ReadObjectFile(benchmark::State& state) {
    Intf<IEMRoot> e = Bench().Experiment();
    const std::string file = "/tmp/tn_object_file_bench_r" + std::to_string(::getpid()) + ".kxo";
    Intf<TZD_XMLExporter> exporter(Rtl::New<TZD_XMLExporter>());
    // Written once ahead of the loop, so the passes time only reading the file and releasing what
    // was read.
    exporter->Execute(file, e.get());
    Intf<TZD_XMLImporter> importer(Rtl::New<TZD_XMLImporter>());
    for (auto _ : state) {
        Intf<Rtl::IInterface> back = importer->Execute(file);
        if (!back) std::abort();
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_ReadObjectFile)->Unit(benchmark::kMillisecond);

// Takes templates from the run and the three analyses of the model and then checks that same model
// against them. The check is expected to pass, and the benchmark aborts if it does not.
void BM_PolicyCheck(benchmark::State& state) {
    Intf<IEMRoot> model = Bench().Experiment();
    Intf<IEMRoot> list = Bench().Service->CreateObject(&TEMTemplateList::StaticClass(), nullptr, "");
    // Wraps one part in a template and adds it to the list. The part is only borrowed for the
    // call.
    auto add = [&](IEMRoot* part) {
        Intf<IEMTemplate> t = Rtl::As<IEMTemplate>(Bench().Service->CreateObject("Template", nullptr, ""));
        t->ExtractFrom(part, "Kit");
        Rtl::As<IEMList>(list)->Add(Rtl::As<IEMRoot>(t).get());
    };
    add(Rtl::As<IEMRoot>(Rtl::As<IExperimentDataSource>(model)->GetRun()).get());
    Intf<IEMList> analyses = Rtl::As<IEMList>(Rtl::As<IEMExperiment>(model)->GetAnalyses());
    for (int i = 0; i < analyses->GetCount(); ++i) add(analyses->GetItems(i).get());
    auto policy = Rtl::As<IExperimentTemplatePolicy>(Rtl::As<IPolicyInfo>(model)->GetPolicy());
    // The policy comes from the model itself and must have its templates before IsValid is called.
    policy->SetTemplates(Rtl::As<IEMTemplateList>(list).get());
    for (auto _ : state)
        if (!policy->IsValid(Rtl::As<BaseRuntime::IQblStreamable>(model).get())) std::abort();
}
BENCHMARK(BM_PolicyCheck)->Unit(benchmark::kMillisecond);

void BM_MatExport(benchmark::State& state) {
    (void)Bench();
    // 384 * 45 = 17,280 rows of six channels. Bench is called first so that the framework is set
    // up before the algorithm is created.
    Intf<IAcquisitionTable> table = Readings(384, 45, 6);
    const std::int32_t r = table->GetCount();
    BaseRuntime::TtcFloatMatrix fluor;
    BaseRuntime::TtcDoubleArray temperature, samples, programs, cycles;
    fluor.SetLength(r);
    temperature.SetLength(r);
    samples.SetLength(r);
    programs.SetLength(r);
    cycles.SetLength(r);
    // Spreads the table over parallel arrays in which index i means the same reading throughout.
    // It is done ahead of the loop and so is not timed.
    for (std::int32_t i = 0; i < r; ++i) {
        TAcquisition* a = table->GetItems(i);
        BaseRuntime::TtcDoubleArray row;
        row.SetLength(6);
        for (int c = 0; c < 6; ++c) row[c] = a->GetRawFluor(c);
        fluor[i] = row;
        temperature[i] = a->Temperature;
        samples[i] = a->SampleNo;
        programs[i] = a->ProgramNo;
        cycles[i] = a->CycleNo;
    }
    BaseRuntime::TtcStringArray names;
    names.SetLength(384);
    // Entry 0 is "Sample 1", in step with the sample numbers in Readings, which also start at 1.
    for (int i = 0; i < 384; ++i) names[i] = "Sample " + std::to_string(i + 1);
    const std::string file = "/tmp/tn_mat_export_bench_" + std::to_string(::getpid()) + ".mat";
    for (auto _ : state) {
        // Each pass takes a new algorithm and hands it all inputs again, so this setup is timed
        // together with the export.
        Intf<IMatLabExport> algorithm = Rtl::As<IMatLabExport>(CreateAlgorithm("MatLabExportAlgorithm"));
        algorithm->SetFilename(file);
        algorithm->SetSampleNames(names);
        algorithm->SetFluorescence(fluor);
        algorithm->SetTemperature(temperature);
        algorithm->SetSampleNos(samples);
        algorithm->SetPrograms(programs);
        algorithm->SetCycles(cycles);
        if (!algorithm->Calculate()) std::abort();
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_MatExport)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
