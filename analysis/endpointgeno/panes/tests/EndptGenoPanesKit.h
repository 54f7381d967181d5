#pragma once
// What the panes' tests share: a Vantor4 store in the test's process with the plate family's experiment model,
// the application object whose navigator is bound to the store's folders, and filed plate experiments whose
// default detection format measures the channels the test names.

#include "analysis/endpointgeno/panes/fEndptGenoExtExpSetup.h"
#include "analysis/endpointgeno/testsupport/EndptGenoKit.h"
#include "app/application/impZDApplication.h"
#include "app/application/impZDApplicationSvc.h"
#include "instrument/plate/impVKTExpModel.h"
#include "model/uModelClassIds.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "ui/shell/uZDTreeView.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TestData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace EndptGenoPanesKit {

using Rtl::Intf;

struct TFilter {
    std::uint32_t Excitation;
    std::uint32_t Emission;
    bool Active = true;
};

inline void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
    QApplication::processEvents();
}

// Saves the widget's picture under <build>/screenshots/endpointgeno.
// With TN_SHOW_MS set (a person looking at the windows under a display), the window stays up that long first.
inline void Shot(QWidget* widget, const std::string& name) {
    if (const char* hold = std::getenv("TN_SHOW_MS")) {
        widget->window()->raise();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
        while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "endpointgeno";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / name).string()));
}

class TPanesStore {
public:
    void Start(const std::vector<std::string>& services = {}) {
        Core::setMainThread();
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        std::vector<std::string> all{"SummaryGenerator", "KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_Application"};
        all.insert(all.end(), services.begin(), services.end());
        Store.Start(all);
        // The application service's object follows the login: its navigator is bound to the folders then.
        auto* service = dynamic_cast<BaseAppViews::TZDApplicationService*>(
            Store.Framework.Manager->GetServiceByName("KORAL_Application").get());
        if (!service) throw std::runtime_error("no application service");
        App = service->GetApplication();
        Store.LoginAs("admin");
    }
    // The matrix bridge package that runs the endpoint genotyping library.
    bool StartBridge() {
        BaseModel::ResetMathBridgeForTests();
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = BaseModel::MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        return Bridge != nullptr;
    }
    void Stop() {
        Experiments.clear();
        if (Bridge) {
            Bridge = nullptr;
            BaseModel::ResetMathBridgeForTests();
        }
        App = nullptr;
        Store.Stop();
    }
    // A plate experiment of 96 wells whose default format holds the filters, in order.
    Intf<BaseStore::IEMRoot> NewExperiment(const std::string& name, const std::vector<TFilter>& filters) {
        Intf<BaseStore::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, name);
        auto* programs = PlateRunKit::ProgramsOf(root.get());
        PlateRunKit::Set96WellBlock(programs);
        // A format before the default one, so that the check must find the default among several.
        Rtl::As<BaseModel::IChannelList>(programs->GetDetectionFormats()->AddNewFormat("Other dyes"))
            ->AddNewChannel("Other")
            ->SetActive(true);
        Intf<BaseModel::IDetectionFormat> format = PlateRunKit::AddDefaultFormat(programs, name + " dyes");
        int n = 0;
        for (const TFilter& f : filters) {
            Intf<BaseModel::IChannel> ch = Rtl::As<BaseModel::IChannelList>(format)->AddNewChannel("Dye " + std::to_string(n++));
            ch->SetActive(f.Active);
            ch->SetExcitationWL(f.Excitation);
            ch->SetEmissionWL(f.Emission);
        }
        Rtl::As<BaseModel::IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
        Experiments.push_back(root);
        return root;
    }
    // Files it in the folder ("Data/Work").
    Intf<BaseStore::IEMRoot> File(const std::string& folder, const std::string& name, const std::vector<TFilter>& filters) {
        Intf<BaseStore::IEMRoot> root = NewExperiment(name, filters);
        Store.Folder(folder)->AddEntry(root.get(), "");
        return root;
    }
    // A channel list of the filters (as an analysis's detection format).
    static Intf<BaseModel::IChannelList> Channels(const std::vector<TFilter>& filters) {
        Intf<BaseModel::IChannelList> list = Rtl::As<BaseModel::IChannelList>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("DetectionFormat", nullptr, "Analysis dyes"));
        int n = 0;
        for (const TFilter& f : filters) {
            Intf<BaseModel::IChannel> ch = list->AddNewChannel("Channel " + std::to_string(n++));
            ch->SetActive(f.Active);
            ch->SetExcitationWL(f.Excitation);
            ch->SetEmissionWL(f.Emission);
        }
        return list;
    }
    // The navigator node of a path of names below the root ("Data/Work/Plate").
    Intf<BaseViews::IEMTreeNode> Node(const std::string& path) {
        Intf<BaseViews::IViTreeNode> node = App->GetRoot();
        std::size_t start = 0;
        while (node && start <= path.size()) {
            const std::size_t cut = path.find('/', start);
            const std::string name = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            node->LoadChildren();
            Intf<BaseViews::IViTreeNode> found;
            for (std::int32_t i = 0; i < node->GetChildCount(); ++i)
                if (node->GetChildren(i)->GetName() == name) found = node->GetChildren(i);
            node = found;
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        return node ? Rtl::Supports<BaseViews::IEMTreeNode>(node) : nullptr;
    }

    // An endpoint analysis on an experiment of the analysis tests' family: the melting program's two readings of
    // each sample and channel are the test's (the last is the peak); allele X is channel 0, allele Y channel 1.
    using TReading = std::function<double(std::int32_t sample, std::int32_t channel)>;
    EndpointGenoModel::TEndptGenoAnalysis* NewAnalysis(std::int32_t samples, const TReading& value,
                                                       bool singleCycle = false) {
        EndptGenoKit::TKitAnalysisOptions options;
        options.Samples = samples;
        options.SingleCycle = singleCycle;
        return EndptGenoKit::NewKitAnalysis(
            options, [&](std::int32_t s, std::int32_t ch, std::uint32_t) { return value(s, ch); }, Experiments);
    }

    ModelTest::TStoreHarness Store;
    Intf<BaseViews::IEMApplication> App;
    Intf<BaseModel::IMatLabService> Bridge;
    std::vector<Intf<BaseStore::IEMRoot>> Experiments;
};

// Opens the folders of the path ("Data/Work") in the frame's tree one after the other, as the user does: a folder
// not open yet is selected and the right arrow key pressed. False when a folder of the path is not shown.
inline bool OpenFolders(TPanesStore& kit, EndpointGenoPanes::TEndptGenoExtExpSetup* frame, const std::string& path) {
    auto* tree = static_cast<QTreeWidget*>(frame->TreePane->Widget());
    for (std::size_t cut = 0; cut != std::string::npos;) {
        cut = path.find('/', cut + 1);
        Intf<BaseViews::IEMTreeNode> node = kit.Node(path.substr(0, cut));
        if (!node || !frame->ItemOf(node.get())) return false;
        frame->SelectNode(node.get());
        if (tree->currentItem() && tree->currentItem()->isExpanded()) continue; // open already
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
        if (!tree->currentItem() || !tree->currentItem()->isExpanded()) return false;
    }
    return true;
}

} // namespace EndptGenoPanesKit
