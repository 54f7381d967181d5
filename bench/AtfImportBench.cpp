// The ATF import on the 384-sample x 45-cycle file set: imported through the import/export registry into a new
// experiment of a family made here (the model in memory; the persistence service is a stand-in that is never
// asked to store), and the raw acquisition text of the imported experiment. Targets: at most 300 ms for the
// import, 100 ms for the text.
#include "AtfBenchSet.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/impATRun.h"
#include "instrument/impZDInstrumentEntity.h"
#include "instrument/intZDInstrument.h"
#include "model/impExpModelExtension.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/intATCExpModel.h"
#include "model/support/atfimport/impATCImpExpService.h"
#include "model/uModelClassIds.h"
#include "persistence/intDUDuvProvider.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace BaseModel;
using namespace BaseModelSupport;
using Rtl::Intf;

// Times the import of the ATF file set into a new experiment, and the writing of that experiment's
// raw text. The classes here are registered during static initialization under the names the
// services look up, and TBenchModel then loads those services in order and registers the
// experiment class. Both benchmarks go through Import, which uses the one shared model and aborts
// the program on a wrong sample count. The experiment sizes itself for 384 samples and creates its
// run through the model service.
class TBenchExperiment : public TEMExperiment, public IATExperiment {
    TN_CLASS(TBenchExperiment, TEMExperiment, IATExperiment)
public:
    // The class inherits the interface methods through both bases. Sending all three to
    // TEMExperiment leaves one reference count, whichever interface a caller holds.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMExperiment::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMExperiment::_AddRef(); }
    std::int32_t _Release() override { return TEMExperiment::_Release(); }

protected:
    Intf<IBaseRun> InstantiateRunObject() override {
        return Rtl::As<IBaseRun>(intDUDuvModelSvc::ExpModel()->CreateObject(
            &DeviceModel::impATRun::TATRun::StaticClass(), AsEMRoot(), "Run"));
    }
    // The same number as the samples in the file set and as the count Import checks.
    void DoInitializeNew() override { GetAnalysisAndSampleInfo()->SetSampleInfoCount(384); }
};

// Adds nothing to its base. It gives the experiment class a family that can be loaded and named
// through the alias below.
class TBenchFamily : public TExpModelExtension {
    TN_CLASS(TBenchFamily, TExpModelExtension)
};

// The persistence service the import asks for; nothing is stored.
class TBenchProvider : public BaseRuntime::TService, public BaseStore::IEMExpProvider {
    TN_CLASS(TBenchProvider, BaseRuntime::TService, BaseStore::IEMExpProvider)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    Intf<BaseStore::IObjectServerInfo> GetObjectServerInfo() override { return nullptr; }
    Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr() override { return nullptr; }
    Intf<BaseStore::IPersistenceMgr> NewPersistenceMgrInstance(const std::string&, const std::string&,
                                                               const std::string&) override {
        return nullptr;
    }
};

class TBenchProgramList : public DeviceModel::impATRun::TATRunProgramList {
    TN_CLASS(TBenchProgramList, DeviceModel::impATRun::TATRunProgramList)
public:
    // No default instrument subclass is offered, so a caller has to cope with null.
    Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override { return nullptr; }
    std::string GetDetectionFormatClassname() override { return "DetectionFormat"; }
};
// These namespace-scope constants do their work in their constructors, before main, so the classes
// are known by the time Model() first loads a service.
const Rtl::TClassRegistrar RegisterTBenchProgramList(TBenchProgramList::StaticClass());

const Rtl::TClassRegistrar RegisterExperiment(TBenchExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterFamily(TBenchFamily::StaticClass());
// The alias is the name used by Framework.Load and by RegisterObjectClass further down, so the
// strings must agree.
const Rtl::TClassAliasRegistrar RegisterFamilyAlias(TBenchFamily::StaticClass(), "AtfBenchFamily");
const Rtl::TClassRegistrar RegisterProvider(TBenchProvider::StaticClass());
const Rtl::TClassAliasRegistrar RegisterProviderAlias(TBenchProvider::StaticClass(), "AtfBenchProvider");
// Ties the class id "TEMRunProgramList" to the benchmark's own list, so code that asks by id gets
// the overrides above.
const TModelClassIdsRegistrar BenchClassIds(
    {{"TEMRunProgramList", "Run program list of the benchmark", "Other",
      &TBenchProgramList::StaticClass()}});

struct TBenchModel {
    TnTest::TServiceHarness Framework;
    Intf<BaseRuntime::IImpExpRegistry> Registry;
    TBenchModel() {
        Core::setMainThread();
        Framework.Load("Schema");
        Registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(Framework.Load("ImpExpRegistry"));
        Framework.Load("KORAL_Experiment_Model");
        Framework.Load("AtfBenchFamily");
        Framework.Load("AtfBenchProvider");
        // Set before the service is loaded on the next line, so the option is already there when
        // the service starts.
        Framework.ConfigFolder("ATC_ImpExpService")->SetValueByName("ShowTextFilter", "1");
        Framework.Load("ATC_ImpExpService");
        Framework.Manager->AfterLoad();
        Framework.Load("KORAL_Instrument_Mgr");
        BaseRuntime::SchemaRegistry()->RegisterObjectClass("TNExperiment", "Experiment of the benchmark",
                                                           &TBenchExperiment::StaticClass(), "Experiment", false,
                                                           "AtfBenchFamily");
        // Creates an instrument subclass, names it, and only then adds it to the manager's list,
        // so the list receives it complete.
        Intf<IEMRoot> sub = intDUDuvModelSvc::ExpModel()->CreateObject(
            &DeviceModel::impZDInstrument::TEMInstrumentSubClass::StaticClass(), nullptr, "");
        Rtl::As<IEMNamedObject>(sub)->SetName("TN 1.3 0S");
        DeviceModel::intZDInstrument::InstrumentManager()->GetInstrumentSubClasses()->Add(sub.get(), false);
        if (!Registry) std::abort();
    }
};

// Built on the first call and shared by both benchmarks. It is left allocated on purpose of its
// static pointer, so no services are torn down during program exit.
TBenchModel& Model() {
    static TBenchModel* model = new TBenchModel();
    return *model;
}

// Returns the reference that keeps the new experiment alive. Both benchmarks rely on the count
// check, as a short import would give a flattering time.
Intf<IEMExperiment> Import() {
    Intf<Rtl::IInterface> made = Model().Registry->ImportFile(AtfBenchSet::SetName(), false);
    Intf<IEMExperiment> experiment = Rtl::As<IEMExperiment>(made);
    if (Rtl::As<IExperimentDataSource>(experiment)->GetSamples()->GetCount() != 384) std::abort();
    return experiment;
}

// The model and the files are made before the loop, so the first iteration does not pay for them.
void BM_ImportThroughTheRegistry(benchmark::State& state) {
    (void)Model();
    (void)AtfBenchSet::SetName();
    for (auto _ : state) {
        Intf<IEMExperiment> experiment = Import();
        benchmark::DoNotOptimize(experiment);
        // Finalizing and releasing the experiment is not timed, and doing it in each round keeps
        // earlier imports from filling memory.
        state.PauseTiming();
        Rtl::As<IEMRoot>(experiment)->Finalize();
        experiment = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportThroughTheRegistry)->Unit(benchmark::kMillisecond);

// Imports once, untimed, and builds the whole text anew in each iteration from the same
// experiment.
void BM_RawTextExport(benchmark::State& state) {
    Intf<IEMExperiment> experiment = Import();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = TRawAcqExporter::RawText(experiment.get());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The set has 384 x 45 = 17,280 acquisitions, and at 40 bytes or more for each the text must
    // reach 691,200 bytes. A shorter one means rows are missing.
    if (bytes < 17280 * 40) std::abort();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RawTextExport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
