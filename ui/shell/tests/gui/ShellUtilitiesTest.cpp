// The shell's GUI utilities on Qt's offscreen platform: logout-aware dialogs (a logout asked for while a
// dialog is open is refused and goes through afterwards, the save dialog's failure codes), the sample editor
// export's file names and lines, and the tree view with its data index.

#include "ui/shell/uSampleEditorExport.h"
#include "ui/shell/uZDDialogs.h"
#include "ui/shell/uZDGUIUtils.h"
#include "ui/shell/uZDTreeView.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/security/impQAAS.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "model/samples/testsupport/SampleTable.h"
#include "model/uZDutils.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace DialogsTests {

using namespace BaseViews;
namespace uZDGUIUtils = BaseViews::uZDGUIUtils;
using Rtl::Intf;

// Restores the dialog hooks a test set.
struct THooks {
    ~THooks() {
        UiKit::SetDialogShownHook(nullptr);
        UiKit::SetDialogErrorHook(nullptr);
        UiKit::SetPrinterListHook(nullptr);
    }
};

TEST(LogoutAwareDialogs, ALogoutIsRefusedWhileADialogIsOpenAndGrantedAfter) {
    TnTest::TServiceHarness framework;
    Intf<BaseRuntime::IQAAS> qaas = Rtl::Supports<BaseRuntime::IQAAS>(framework.Load("QAAS"));
    ASSERT_TRUE(qaas);
    Intf<BaseRuntime::IQALoginContext> context = qaas->CreateLoginContext("Main");
    auto open = Rtl::NewOwned<TZDOpenDialog>(nullptr);
    auto save = Rtl::NewOwned<TZDSaveDialog>(nullptr);
    auto print = Rtl::NewOwned<TZDPrintDialog>(nullptr);
    for (UiKit::TCommonDialog* dialog :
         std::initializer_list<UiKit::TCommonDialog*>{open.get(), save.get(), print.get()}) {
        context->Login();
        ASSERT_TRUE(context->GetLoggedIn());
        bool loggedOutDuring = true;
        dialog->OnShow = [&](Rtl::TObject*) {
            loggedOutDuring = context->Logout();
            dialog->EndDialog(false);
        };
        EXPECT_FALSE(dialog->Execute()) << dialog->ClassName() << ": a cancelled dialog answers false";
        EXPECT_FALSE(loggedOutDuring) << dialog->ClassName();
        EXPECT_TRUE(context->GetLoggedIn()) << dialog->ClassName();
        EXPECT_TRUE(context->Logout()) << dialog->ClassName() << ": the same request after the dialog";
        EXPECT_FALSE(context->GetLoggedIn());
    }
}

TEST(LogoutAwareDialogs, TheSaveDialogReportsItsFailureCodes) {
    THooks hooks;
    struct TCase {
        int Code;
        const char* Text;
    };
    const TCase cases[] = {
        {1,
         "The lStructSize member of the initialization structure for the corresponding common dialog box is "
         "invalid."},
        {12, "The RegisterWindowMessage function returned an error code when it was called by the common "
             "dialog box "
             "function."},
        {0x3002, "The file name is invalid."},
        {0x3003,
         "The buffer pointed to by the lpstrFile member of the OPENFILENAME structure is too small for the "
         "file name specified"},
        {0xFFFF,
         "The dialog box could not be created. The save dialog box function's call to the DialogBox function "
         "failed. For example, this error occurs if the save dialog box call specifies an invalid window "
         "handle."},
        {0x4A2B, "Windows Error Number [$4A2B] Occurred"},
    };
    auto save = Rtl::NewOwned<TZDSaveDialog>(nullptr);
    save->OnShow = [&](Rtl::TObject*) { save->EndDialog(false); };
    EXPECT_FALSE(save->Execute()) << "cancelled without an error: false, nothing raised";
    for (const TCase& c : cases) {
        UiKit::SetDialogErrorHook([&] { return c.Code; });
        try {
            save->Execute();
            ADD_FAILURE() << "no error for " << c.Code;
        } catch (const BaseModel::EEMException& e) {
            EXPECT_EQ(e.Message(), c.Text);
            EXPECT_EQ(e.ErrorNo(), 8044);
            EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
            EXPECT_EQ(e.UserMessage(), "Unable to open the save dialog");
        }
    }
    // A confirmed dialog is not checked.
    save->OnShow = [&](Rtl::TObject*) { save->Accept("/tmp/x.txt", 2); };
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(save->FileName, "/tmp/x.txt");
    EXPECT_EQ(save->FilterIndex, 2);
}

// The sample table of the model service with three samples in the default subset.
class SampleEditorExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Load("Schema");
        Service = Rtl::Supports<BaseModel::IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        Framework.Manager->AfterLoad();
        Experiment =
            Intf<SampleTableSupport::TInfoExperiment>(Rtl::New<SampleTableSupport::TInfoExperiment>());
        Experiment->Format =
            Rtl::As<BaseModel::IDetectionFormat>(Service->CreateObject("DetectionFormat", nullptr, ""));
        for (int c = 0; c < 6; ++c)
            Rtl::As<BaseModel::IChannelList>(Experiment->Format)
                ->AddNewChannel("Channel " + std::to_string(c));
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 96);
        Experiment->Container =
            Rtl::As<BaseModel::IEMContainer>(Service->CreateObject("EMContainer", nullptr, ""));
        Selected =
            Intf<SampleTableSupport::TSelectedChannels>(Rtl::New<SampleTableSupport::TSelectedChannels>());
        Selected->Items = {0};
        Experiment->Selected =
            Intf<BaseModel::IEMIntegerSet>(static_cast<BaseModel::IEMIntegerSet*>(Selected.get()));
        for (int i = 0; i < 96; ++i)
            Experiment->Table->GetSampleInfo(i);
        Master = Rtl::Supports<BaseModel::IEMList>(Service->CreateObject("SampleList", nullptr, ""));
        for (int p = 0; p < 3; ++p) {
            Intf<BaseModel::IEMRoot> sample =
                Service->CreateObject("EMSample", nullptr, "S" + std::to_string(p));
            Rtl::Supports<BaseModel::IEMSample>(sample)->SetPosition(p);
            Master->Add(sample.get(), true);
        }
        Subsets = Rtl::Supports<BaseModel::IEMList>(Service->CreateObject("SampleSubsetList", nullptr, ""));
        Experiment->Subsets = Subsets;
        Rtl::As<BaseModel::ISampleSubsetList>(Subsets)->CreateDefaultSubset(
            Rtl::As<BaseModel::ISampleList>(Master).get(), "");
    }
    void TearDown() override {
        UiKit::SetDialogShownHook(nullptr);
        if (Experiment) {
            Experiment->Selected = nullptr;
            Experiment->Table = nullptr;
            Experiment->Format = nullptr;
        }
        Subsets = nullptr;
        Master = nullptr;
        Experiment = nullptr;
        Service = nullptr;
    }
    // Runs the export with the name typed and the filter chosen (0: cancelled); the file written or "".
    void Run(const std::string& typed, int filter) {
        UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
            auto* save = dynamic_cast<UiKit::TSaveDialog*>(dialog);
            ASSERT_TRUE(save);
            Title = save->Title;
            Filter = save->Filter;
            FilterIndex = save->FilterIndex;
            Prompt = save->Options.Contains(UiKit::ofOverwritePrompt);
            if (filter == 0)
                save->EndDialog(false);
            else
                save->Accept(Temp.File(typed), filter);
        });
        TSampleEditorExport::Execute(
            static_cast<BaseModel::IAnlsAndSampleInfo*>(Experiment.get()),
            Rtl::As<BaseModel::ISampleSubsetList>(Subsets)->GetDefaultSubset().get());
    }
    std::string Read(const std::string& name) {
        std::ifstream in(Temp.File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IEMExpModelService> Service;
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
    Intf<SampleTableSupport::TSelectedChannels> Selected;
    Intf<BaseModel::IEMList> Master;
    Intf<BaseModel::IEMList> Subsets;
    TnTest::TempFolder Temp;
    std::string Title, Filter;
    int FilterIndex = 0;
    bool Prompt = false;
};

TEST_F(SampleEditorExportTest, FileNamesFollowTheChosenFilter) {
    Run("samples", 0);
    EXPECT_TRUE(std::filesystem::is_empty(Temp.Path())) << "cancelled: nothing written";
    EXPECT_EQ(Title, "Save sample editor information");
    EXPECT_EQ(Filter, "All files (*.*)|*.*|Text files (*.txt)|*.txt");
    EXPECT_EQ(FilterIndex, 2);
    EXPECT_TRUE(Prompt);
    struct TCase {
        const char* Typed;
        int Filter;
        const char* Written;
    };
    for (const TCase& c :
         {TCase{"samples", 2, "samples.txt"}, TCase{"kept.csv", 2, "kept.csv"}, TCase{"plain", 1, "plain"}}) {
        Run(c.Typed, c.Filter);
        EXPECT_TRUE(std::filesystem::exists(Temp.File(c.Written))) << c.Typed;
    }
    EXPECT_FALSE(std::filesystem::exists(Temp.File("plain.txt")))
        << "\"All files\" writes exactly the name typed";
    const std::string text = Read("samples.txt");
    EXPECT_EQ(text.rfind("\"General:Pos\"", 0) == 0 || text.rfind("General:Pos", 0) == 0, true) << text;
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        EXPECT_EQ(text[at - 1], '\r') << "CR LF line ends";
        ++lines;
    }
    EXPECT_EQ(lines, 4u) << "a header and one line per sample of the selected channel\n" << text;
    EXPECT_NE(text.substr(0, text.find('\r')).find('\t'), std::string::npos) << "tab-separated";
    EXPECT_EQ(Read("plain"), text);
}

// ---- Tree view with a data index

struct TTreeRig {
    Rtl::TOwned<TZDTreeView> View{Rtl::NewOwned<TZDTreeView>(nullptr)};
    std::vector<Intf<Rtl::IInterface>> Data;
    // Root nodes with children, data for all but every seventh node.
    void Fill(int roots, int children) {
        for (int r = 0; r < roots; ++r) {
            UiKit::TTreeNode* root = View->AddChild(nullptr, "r" + std::to_string(r), NewData());
            for (int c = 0; c < children; ++c)
                View->AddChild(root, "c" + std::to_string(c), (c % 7 == 6) ? nullptr : NewData());
        }
    }
    void* NewData() {
        Data.emplace_back(static_cast<Rtl::IInterface*>(Rtl::New<Rtl::TInterfacedObject>()));
        return Data.back().get();
    }
    static int Refs(const Intf<Rtl::IInterface>& i) {
        return static_cast<Rtl::TInterfacedObject*>(i.get())->RefCount();
    }
};

TEST(ZDTreeView, FindOwnerOfDataIsTheSameWithAndWithoutTheIndex) {
    TTreeRig plain, indexed;
    indexed.View->SetDataIndexEnabled(true);
    plain.Fill(20, 20);
    // The same data in both views.
    for (UiKit::TTreeNode* n : plain.View->Nodes()) {
        UiKit::TTreeNode* parent = n->Parent() ? indexed.View->FindOwnerOfData(n->Parent()->Data()) : nullptr;
        indexed.View->AddChild(parent, n->Text(), n->Data());
    }
    ASSERT_EQ(indexed.View->DataIndex().Count(), 20 + 20 * 20 - 20 * 2);
    for (const auto& d : plain.Data) {
        UiKit::TTreeNode* a = plain.View->FindOwnerOfData(d.get());
        UiKit::TTreeNode* b = indexed.View->FindOwnerOfData(d.get());
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->Text(), b->Text());
        EXPECT_EQ(a->Level(), b->Level());
        EXPECT_EQ(b->Data(), d.get());
    }
    EXPECT_EQ(indexed.View->FindOwnerOfData(nullptr), nullptr);
    Intf<Rtl::IInterface> stranger(static_cast<Rtl::IInterface*>(Rtl::New<Rtl::TInterfacedObject>()));
    EXPECT_EQ(indexed.View->FindOwnerOfData(stranger.get()), nullptr);
    EXPECT_EQ(plain.View->FindOwnerOfData(stranger.get()), nullptr);
    // The selected node answers first.
    UiKit::TTreeNode* some = plain.View->Nodes()[5];
    plain.View->SetSelected(some);
    EXPECT_EQ(plain.View->FindOwnerOfData(some->Data()), some);
    EXPECT_EQ(ViTreeNode2TreeViewNode(static_cast<Rtl::IInterface*>(some->Data()), plain.View.get()), some);
    EXPECT_EQ(ViTreeNode2TreeViewNode(static_cast<Rtl::IInterface*>(plain.View->Nodes()[9]->Data()),
                                      plain.View.get()),
              plain.View->Nodes()[9]);
    EXPECT_EQ(ViTreeNode2TreeViewNode(stranger.get(), plain.View.get()), nullptr);
}

TEST(ZDTreeView, IndexedNodesHoldTheirDataAndTheSwitchNeedsAnEmptyTree) {
    TTreeRig rig;
    rig.View->SetDataIndexEnabled(true);
    rig.Fill(2, 3);
    const Intf<Rtl::IInterface>& first = rig.Data[0];
    EXPECT_EQ(TTreeRig::Refs(first), 2) << "the test's reference and the node's";
    EXPECT_EQ(TnTest::MessageOf<BaseModel::EEMException>([&] { rig.View->SetDataIndexEnabled(false); }),
              "Can't change the DataIndexEnabled property while the tree contains items!");
    try {
        rig.View->SetDataIndexEnabled(false);
    } catch (const BaseModel::EEMException& e) {
        EXPECT_EQ(e.ErrorNo(), 8013);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
    }
    EXPECT_TRUE(rig.View->DataIndexEnabled());
    // New data for a node: the old data is let go, the new one held and found.
    UiKit::TTreeNode* root = rig.View->FindOwnerOfData(first.get());
    Intf<Rtl::IInterface> other(static_cast<Rtl::IInterface*>(Rtl::New<Rtl::TInterfacedObject>()));
    root->SetData(other.get());
    EXPECT_EQ(TTreeRig::Refs(first), 1);
    EXPECT_EQ(TTreeRig::Refs(other), 2);
    EXPECT_EQ(rig.View->FindOwnerOfData(other.get()), root);
    EXPECT_EQ(rig.View->FindOwnerOfData(first.get()), nullptr);
    // Taking the window down and up keeps nodes, index and references.
    const int count = rig.View->NodeCount();
    rig.View->RecreateWnd();
    EXPECT_FALSE(rig.View->HasMemStream());
    EXPECT_EQ(rig.View->NodeCount(), count);
    EXPECT_EQ(TTreeRig::Refs(other), 2);
    EXPECT_EQ(rig.View->FindOwnerOfData(other.get())->Text(), "r0");
    EXPECT_EQ(rig.View->DataIndex().Count(), count);
    EXPECT_TRUE(rig.View->DataIndex().Sorted());
    // Deleting a node lets go of its data; clearing lets go of all and keeps the index on.
    rig.View->Delete(rig.View->FindOwnerOfData(rig.Data[1].get()));
    EXPECT_EQ(TTreeRig::Refs(rig.Data[1]), 1);
    rig.View->Clear();
    EXPECT_EQ(TTreeRig::Refs(other), 1);
    EXPECT_EQ(TTreeRig::Refs(rig.Data[2]), 1);
    EXPECT_TRUE(rig.View->DataIndexEnabled());
    EXPECT_EQ(rig.View->DataIndex().Count(), 0);
    rig.View->SetDataIndexEnabled(false);
    EXPECT_FALSE(rig.View->DataIndexEnabled());
}

TEST(ZDTreeView, TheIndexComparesWholePointers) {
    // Two keys equal in their low 32 bits must stay apart.
    auto view = Rtl::NewOwned<UiKit::TTreeView>(nullptr);
    void* low = reinterpret_cast<void*>(std::uintptr_t(0x100001000));
    void* high = reinterpret_cast<void*>(std::uintptr_t(0x200001000));
    void* negative = reinterpret_cast<void*>(std::uintptr_t(0x80001000));
    TDataIndex index;
    UiKit::TTreeNode* a = view->AddChild(nullptr, "a", low);
    UiKit::TTreeNode* b = view->AddChild(nullptr, "b", high);
    UiKit::TTreeNode* c = view->AddChild(nullptr, "c", negative);
    EXPECT_TRUE(index.Add(b));
    EXPECT_TRUE(index.Add(a));
    EXPECT_TRUE(index.Add(c));
    EXPECT_EQ(index.Find(low), a);
    EXPECT_EQ(index.Find(high), b);
    EXPECT_EQ(index.Find(negative), c);
    EXPECT_FALSE(index.Add(view->AddChild(nullptr, "d", high))) << "duplicates refused";
    EXPECT_EQ(index.Items(), (std::vector<UiKit::TTreeNode*>{c, a, b}));
}

TEST(ZDTreeView, SortingIsSwitchedOffAndBackOn) {
    TTreeRig rig;
    EXPECT_FALSE(rig.View->GetIsSorted());
    rig.View->SortType = UiKit::stText;
    rig.View->OnCompare = [](UiKit::TTreeNode* a, UiKit::TTreeNode* b) {
        return b->Text().compare(a->Text());
    };
    EXPECT_TRUE(rig.View->GetIsSorted());
    TSortSettings settings = rig.View->DisableSorting();
    EXPECT_FALSE(rig.View->GetIsSorted());
    EXPECT_FALSE(rig.View->DataIndex().Sorted());
    EXPECT_TRUE(settings.IndexSorted);
    rig.View->EnableSorting(settings);
    EXPECT_TRUE(rig.View->GetIsSorted());
    EXPECT_TRUE(rig.View->DataIndex().Sorted());
    rig.Fill(3, 0);
    rig.View->AlphaSort();
    std::vector<std::string> texts;
    for (UiKit::TTreeNode* n : rig.View->Nodes())
        texts.push_back(n->Text());
    EXPECT_EQ(texts, (std::vector<std::string>{"r2", "r1", "r0"}));
}

TEST(ZDTreeView, EditActionsWorkOnTheLabelBeingEdited) {
    TTreeRig rig;
    rig.Fill(1, 0);
    auto copy = Rtl::NewOwned<UiKit::TEditAction>(nullptr, UiKit::eaCopy);
    auto selectAll = Rtl::NewOwned<UiKit::TEditAction>(nullptr, UiKit::eaSelectAll);
    EXPECT_FALSE(rig.View->ExecuteAction(copy.get())) << "no label is being edited";
    UiKit::TTreeNode* node = rig.View->Nodes()[0];
    rig.View->BeginEditLabel(node);
    ASSERT_TRUE(rig.View->IsEditing());
    auto* editor = static_cast<UiKit::TEdit*>(rig.View->LabelEditor());
    editor->SetText("renamed");
    copy->Enabled = true;
    EXPECT_TRUE(rig.View->UpdateAction(copy.get()));
    EXPECT_FALSE(copy->Enabled) << "nothing selected to copy";
    EXPECT_TRUE(rig.View->ExecuteAction(selectAll.get()));
    EXPECT_EQ(editor->SelText(), "renamed");
    EXPECT_TRUE(rig.View->UpdateAction(copy.get()));
    EXPECT_TRUE(copy->Enabled);
    QApplication::clipboard()->clear();
    EXPECT_TRUE(rig.View->ExecuteAction(copy.get()));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "renamed");
    EXPECT_EQ(UiKit::TControl::OfWidget(editor->Widget()), editor) << "the editor keeps its window";
    auto plain = Rtl::NewOwned<UiKit::TAction>(nullptr);
    EXPECT_FALSE(rig.View->ExecuteAction(plain.get())) << "an action without targets";
    rig.View->EndEditLabel(true);
    EXPECT_EQ(node->Text(), "renamed");
}

// ---- Screen print, anchors, keyboard messages beside an MDI frame

TEST(ShellGuiUtilities, PrintActiveScreenReportsByItsResult) {
    THooks hooks;
    UiKit::SetPrinterListHook([] { return std::vector<std::string>{}; });
    EXPECT_EQ(uZDGUIUtils::PrintActiveScreen(), "No Printers Found!");
    UiKit::SetPrinterListHook([] { return std::vector<std::string>{"TestPrinter"}; });
    std::string name;
    UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        name = dialog->Name();
        dialog->EndDialog(false);
    });
    EXPECT_EQ(uZDGUIUtils::PrintActiveScreen(), "") << "cancelled";
    EXPECT_EQ(name, "PrintDialog");
    UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        static_cast<UiKit::TPrintDialog*>(dialog)->Accept("TestPrinter");
    });
    std::string expected;
    BaseModel::uZDutils::printerIsOK("TestPrinter", expected);
    EXPECT_EQ(uZDGUIUtils::PrintActiveScreen(), expected) << "the printer check's message";
    UiKit::SetPrinterListHook(nullptr);
}

TEST(ShellGuiUtilities, AnchorsAreAppliedAgainUnlessMinimised) {
    auto form = Rtl::NewOwned<UiKit::TForm>(nullptr);
    form->SetClientSize(200, 100);
    auto* child = Rtl::New<UiKit::TPanel>(form.get());
    child->SetParent(form.get());
    child->SetBounds(0, 0, 50, 40);
    int resizes = 0;
    child->OnResize = [&](Rtl::TObject*) { ++resizes; };
    form->Show();
    resizes = 0;
    uZDGUIUtils::WorkAroundAnchorBug(form.get(), child);
    EXPECT_EQ(resizes, 2);
    EXPECT_EQ(child->Height(), 40);
    form->Widget()->showMinimized();
    resizes = 0;
    uZDGUIUtils::WorkAroundAnchorBug(form.get(), child);
    EXPECT_EQ(resizes, 0) << "a minimised window is left alone";
}

TEST(ShellGuiUtilities, KeysOfAFormBesideAnMDIFrameGoToThatForm) {
    uZDGUIUtils::TFixApplicationEvents fix;
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    struct TCase {
        bool Frame;
        bool Child;
        int Counted;
    };
    for (const TCase& c : {TCase{false, false, 0}, TCase{true, false, 1}, TCase{true, true, 0}}) {
        uZDGUIUtils::TFixApplicationEvents::SetMainFormIsMDIFrame(c.Frame);
        window.setProperty("tnMDIChild", c.Child);
        const int before = uZDGUIUtils::TFixApplicationEvents::DirectKeyEvents();
        QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
        key.ignore();
        QCoreApplication::sendEvent(&window, &key);
        EXPECT_EQ(uZDGUIUtils::TFixApplicationEvents::DirectKeyEvents() - before, c.Counted)
            << c.Frame << c.Child;
        EXPECT_EQ(key.isAccepted(), c.Counted == 1);
    }
    uZDGUIUtils::TFixApplicationEvents::SetMainFormIsMDIFrame(false);
}

} // namespace DialogsTests
