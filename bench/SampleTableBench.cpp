// A 384-sample table: every sample created through the model service and named, subsets made over it, one
// name edit, and the sample list written to and read from the XML object stream. Targets: table and subsets
// within 50 ms each, an edit within 2 ms, writing and reading within 100 ms.

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "model/impDUDuvModel.h"
#include "model/samples/impZDSample.h"
#include "persistence/uZDXML.h"

#include <benchmark/benchmark.h>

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
    static Rtl::TClass ClassOf(const std::string& id) {
        static const std::map<std::string, Rtl::TClass> ids = {
            {"EMSample", &TEMSample::StaticClass()},          {"SampleList", &TSampleList::StaticClass()},
            {"SampleSubset", &TSampleSubset::StaticClass()},  {"SampleSubsetList", &TSampleSubsetList::StaticClass()},
            {"EMList", &TEMList::StaticClass()}};
        auto it = ids.find(id);
        return it != ids.end() ? it->second : Rtl::GetClass(id);
    }
    Intf<IEMRoot> Make(Rtl::TClass cls, IEMRoot* owner, const std::string& name) {
        if (!cls) return nullptr;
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
    Intf<IExpModelExtension> FindExtension(IObjectClass*) override { return nullptr; }
    std::string GetDefaultAnalysisType() override { return {}; }
    std::string GetDefaultExperimentClassName() override { return {}; }
    Intf<IEMMacroEngine> GetMacroEngine() override { return nullptr; }
    Intf<IEMSchema> GetModelSchema() override { return nullptr; }
};

struct TBenchModel {
    TBenchModel() {
        Service = Intf<TBenchModelService>(Rtl::New<TBenchModelService>());
        intDUDuvModelSvc::ExpModelImplementor() = Intf<IEMExpModelService>(static_cast<IEMExpModelService*>(Service.get()));
        BaseStore::uZDXML::ClassCreator() = [this](Rtl::TClass cls, const std::string& name, Rtl::TObject*) {
            return Intf<Rtl::IInterface>(Service->Make(name.empty() ? cls : TBenchModelService::ClassOf(name), nullptr, "").get());
        };
    }
    Intf<TBenchModelService> Service;
};

TBenchModel& Model() {
    static TBenchModel model;
    return model;
}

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
    for (auto _ : state) benchmark::DoNotOptimize(MakeTable(384));
}
BENCHMARK(BM_NamedTable384)->Unit(benchmark::kMillisecond);

void BM_Subsets96x4(benchmark::State& state) {
    Intf<IEMList> table = MakeTable(384);
    for (auto _ : state) {
        Intf<IEMList> subsets = Rtl::Supports<IEMList>(Model().Service->CreateObject("SampleSubsetList", nullptr, ""));
        Intf<ISampleSubsetList> list = Rtl::Supports<ISampleSubsetList>(subsets);
        list->CreateDefaultSubset(Rtl::Supports<ISampleList>(table).get(), "");
        for (int g = 0; g < 96; ++g) {
            Intf<ISampleSubset> s = list->AddNewItem("", true, true, false);
            for (int k = 0; k < 4; ++k) s->AddSample(g * 4 + k, true);
        }
        benchmark::DoNotOptimize(subsets);
    }
}
BENCHMARK(BM_Subsets96x4)->Unit(benchmark::kMillisecond);

void BM_NameEdit(benchmark::State& state) {
    Intf<IEMList> table = MakeTable(384);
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
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(MakeTable(384).get(), false, true, false, 0);
    for (auto _ : state) {
        Intf<IEMList> table = Rtl::Supports<IEMList>(Model().Service->CreateObject("SampleList", nullptr, ""));
        BaseStore::uZDXML::XMLStringToObject(xml, table.get(), nullptr, true, false, true);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ReadTable384)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
