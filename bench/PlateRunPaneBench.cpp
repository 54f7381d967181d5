// The plate family's panes on Qt's offscreen platform: the plate sample selector of 384 wells, each well with three
// information lines of an analysis, repainted whole into an image of its size (aim: 16 ms).
// The whole-run latency of the run pane (a 384-well, 6-channel simulated run) needs the instrument panes' test
// harness with a Vantor4 in the process; it is not measured here.

#include "ui/instrument/plate/fVKTSampleSelector.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/impExpModelExtension.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"
#include "platform/core/MainLoop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace BaseModel;
using BaseStore::IEMList;
using BaseStore::IEMRoot;
using Rtl::Intf;

class TItem : public Rtl::TInterfacedObject, public ISocketInfoItem {
    TN_CLASS(TItem, Rtl::TInterfacedObject, ISocketInfoItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TItem(std::string name, std::string value, std::int32_t color) : Name(std::move(name)), Value(std::move(value)), Color(color) {}
    std::int32_t GetColor() override { return Color; }
    std::string GetName() override { return Name; }
    std::string GetValue() override { return Value; }
    void SetValue(const std::string& value) override { Value = value; }
    std::string Name, Value;
    std::int32_t Color;
};
class TInfo : public Rtl::TInterfacedObject, public ISocketInfo {
    TN_CLASS(TInfo, Rtl::TInterfacedObject, ISocketInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<ISocketInfoItem> GetSocketItems(std::int32_t i) override { return Items.at(static_cast<std::size_t>(i)); }
    std::vector<Intf<ISocketInfoItem>> Items;
};
class TInfoList : public Rtl::TInterfacedObject, public ISocketInfoList {
    TN_CLASS(TInfoList, Rtl::TInterfacedObject, ISocketInfoList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TInfoList(int count) {
        for (int p = 0; p < count; ++p) {
            Intf<TInfo> info(Rtl::New<TInfo>());
            info->Items.emplace_back(Rtl::New<TItem>("Ct", std::to_string(18 + p % 20) + ".42", 0x0000FF));
            info->Items.emplace_back(Rtl::New<TItem>("Call", p % 3 ? "Positive" : "Negative", 0x00A000));
            info->Items.emplace_back(Rtl::New<TItem>("Conc", std::to_string(p * 13) + " cp", 0xA00000));
            Items.push_back(Intf<ISocketInfo>(info.get()));
        }
    }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
    Intf<ISocketInfo> GetSocketInfoItems(std::int32_t p) override { return Items.at(static_cast<std::size_t>(p)); }
    void AddChgListener(Rtl::IInterface*) override {}
    void RemoveChgListener(Rtl::IInterface*) override {}
    std::vector<Intf<ISocketInfo>> Items;
};

void BM_PlateSelector384WellsThreeLinesRepaint(benchmark::State& state) {
    TnTest::TServiceHarness framework;
    framework.Load("Schema");
    Intf<IEMExpModelService> model = Rtl::Supports<IEMExpModelService>(framework.Load("KORAL_Experiment_Model"));
    framework.Manager->AfterLoad();
    Intf<IEMList> samples = Rtl::Supports<IEMList>(model->CreateObject("SampleList", nullptr, ""));
    for (int i = 0; i < 384; ++i) {
        Intf<IEMSample> s = Rtl::Supports<IEMSample>(model->CreateObject("EMSample", nullptr, "S" + std::to_string(i + 1)));
        s->SetPosition(i);
        samples->Add(Rtl::Supports<IEMRoot>(s).get(), true);
    }
    Intf<IEMList> subsets = Rtl::Supports<IEMList>(model->CreateObject("SampleSubsetList", nullptr, ""));
    Rtl::As<ISampleSubsetList>(subsets)->CreateDefaultSubset(Rtl::As<ISampleList>(samples).get(), "");
    Intf<IEMRoot> block = model->CreateObject("VKTBlockType", nullptr, "");
    Rtl::As<VKTModel::intVKTExpModel::IVKTBlockType>(block)->SetRowCount(16);
    Rtl::As<VKTModel::intVKTExpModel::IVKTBlockType>(block)->SetColCount(24);
    auto* form = Rtl::New<UiKit::TForm>();
    form->SetBounds(0, 0, 1280, 800);
    auto* selector = Rtl::New<VKTPanes::TfrmVKTSampleSelector>(form);
    selector->SetParent(form);
    selector->SetBounds(0, 0, 1280, 800);
    selector->Initialize(subsets.get(), samples.get(), nullptr);
    selector->SetContainer(Rtl::As<IEMContainer>(block).get());
    selector->SetSubsets(nullptr);
    selector->SetSubsets(subsets.get());
    Intf<TInfoList> info(Rtl::New<TInfoList>(384));
    selector->SetSocketInfoList(static_cast<ISocketInfoList*>(info.get()));
    form->Show();
    for (int i = 0; i < 5; ++i) Core::processPending();
    QWidget* plate = selector->MTP->Widget();
    QImage image(plate->size(), QImage::Format_ARGB32_Premultiplied);
    double slowest = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QPainter painter(&image);
        plate->render(&painter);
        painter.end();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        slowest = std::max(slowest, ms);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["wells"] = selector->MTP->SocketCount();
    state.counters["font_pt"] = selector->InfoFontSize();
    form->Free();
}
BENCHMARK(BM_PlateSelector384WellsThreeLinesRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
