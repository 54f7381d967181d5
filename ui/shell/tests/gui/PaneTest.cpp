// Panes on Qt's offscreen platform: the factory's keys, names and refusals, the pane manager's stacking with
// splitters and proportional heights, removal, default focus and focus tracking, and the experiment pane manager.

#include "ui/shell/uPaneFactory.h"

#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace PaneTests {

using namespace BaseViews;
using Rtl::Intf;

int Removings = 0;

// A pane that adds a 5-pixel splitter below itself when it stops being the last one, and shows a title bar.
class TViPane1 : public TViPane {
    TN_CLASS(TViPane1, TViPane)
public:
    using TViPane::TViPane;
    void AddHorizontalSplitter() override {
        if (GetSplitter() || !Parent()) return;
        auto* s = Rtl::New<UiKit::TSplitter>(this);
        s->SetParent(Parent());
        s->SetBounds(0, Top() + Height(), Width(), 5);
        s->SetAlign(UiKit::alTop);
        SetSplitter(s);
    }
    bool GetTitleBarVisible() override { return true; }
    void Removing() override {
        ++Removings;
        TViPane::Removing();
    }
    UiKit::TControl* Edit = nullptr;
    void AfterConstruction() override {
        TViPane::AfterConstruction();
        Edit = Rtl::New<UiKit::TControl>(this);
        Edit->SetParent(this);
        Edit->SetTabStop(true);
    }
};

// A pane of one model object.
class TViPane2 : public TViPane, public IExpChildPane {
    TN_CLASS(TViPane2, TViPane, IExpChildPane)
    TN_FORWARD_IINTERFACE(TViPane)
public:
    using TViPane::TViPane;
    void EvaluateAccessRights() override { ++Evaluated; }
    void RefreshPane() override {}
    void TransferFromObject() override {}
    void TransferToObject() override {}
    bool PaneCloseQuery() override { return CanClose; }
    void PaneRemoteControllerChanged(Rtl::IInterface*, Rtl::IInterface*) override {}
    void PaneActivating() override { ++Activations; }
    Rtl::TObject* GetPaneObject() override { return this; }
    Intf<BaseStore::IEMRoot> GetModelObject() override { return Model; }
    void SetModelObject(BaseStore::IEMRoot* object) override { Model = object; }
    Intf<BaseStore::IEMRoot> Model;
    int Activations = 0, Evaluated = 0;
    bool CanClose = true;
    // Every remote controller the pane was given, in order, as its own hooks saw it before and after storing.
    std::vector<IPaneRemoteController*> GivenBefore, GivenAfter;

protected:
    void RemoteControllerChanging(IPaneRemoteController* controller) override { GivenBefore.push_back(controller); }
    void RemoteControllerChanged(IPaneRemoteController* controller) override {
        EXPECT_EQ(GetRemoteController().get(), controller) << "stored before the pane hears of it";
        GivenAfter.push_back(controller);
    }
};

// A remote controller of the tests (the application services hold the real one).
class TTestController : public Rtl::TInterfacedObject, public IPaneRemoteController {
    TN_CLASS(TTestController, Rtl::TInterfacedObject, IPaneRemoteController)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetPolicies() override { return 0; }
    void PaneRemoving(IViPane*) override {}
};

const TPaneClassRegistrar Register1(UiKit::ComponentClass<TViPane1>(), "ObjTypeOne", "Pane one");
const TPaneClassRegistrar Register2(UiKit::ComponentClass<TViPane2>(), "ObjTypeTwo", "Pane two");

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = Rtl::New<UiKit::TForm>(nullptr);
        Form->SetClientSize(300, 410);
        Frame = Rtl::New<UiKit::TPanel>(Form);
        Frame->SetParent(Form);
        Frame->SetAlign(UiKit::alClient);
        Manager = Rtl::New<TViPaneManager>(Form);
        Manager->SetFrameControl(Frame);
    }
    void TearDown() override { Form->Free(); }
    IViPane* NewPane(int height, const std::string& key = "ObjTypeOne") {
        IViPane* p = PaneFactory().CreatePane(Form, key, "");
        p->GetPaneControl()->SetHeight(height);
        p->Initialize();
        return p;
    }
    UiKit::TForm* Form;
    UiKit::TPanel* Frame;
    TViPaneManager* Manager;
};

TEST_F(PaneTest, PanesAreMadeByKeyInAnyCaseAndNamedInOrder) {
    EXPECT_TRUE(PaneFactory().HasPaneForObjectType("objtypeone"));
    EXPECT_TRUE(PaneFactory().HasPaneForObjectType("OBJTYPETWO"));
    const int n = PaneFactory().NameCounter();
    IViPane* a = PaneFactory().CreatePane(Form, "OBJTYPEONE", "");
    IViPane* b = PaneFactory().CreatePane(Form, "objtypetwo", "");
    IViPane* c = PaneFactory().CreatePane(Form, "ObjTypeOne", "Named");
    EXPECT_EQ(dynamic_cast<TViPane1*>(a)->Name(), "ViPane1" + std::to_string(n));
    EXPECT_EQ(dynamic_cast<TViPane2*>(b)->Name(), "ViPane2" + std::to_string(n + 1));
    EXPECT_EQ(dynamic_cast<TViPane1*>(c)->Name(), "Named");
    EXPECT_EQ(PaneFactory().NameCounter(), n + 2);
    // Registering a key again replaces its class in place; the list stays sorted by key.
    TPaneClassList& list = PaneFactory().PaneClasses();
    const int count = list.Count();
    PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TViPane2>(), "objtypeONE", "again");
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(list.GetPaneClasses(list.IndexOfKey("ObjTypeOne")), UiKit::ComponentClass<TViPane2>());
    PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TViPane1>(), "ObjTypeOne", "Pane one");
    for (int i = 1; i < list.Count(); ++i) EXPECT_LT(Rtl::CompareText(list.Items(i - 1).Key, list.Items(i).Key), 0);
    // A key longer than 255 characters is cut.
    PaneFactory().RegisterPaneClass(UiKit::ComponentClass<TViPane1>(), std::string(300, 'k'), "long");
    EXPECT_EQ(list.Items(list.IndexOfKey(std::string(255, 'k'))).Key.size(), 255u);
}

TEST_F(PaneTest, AnUnknownKeyOrAClassWhoseLibraryWentRaises1029) {
    auto raised = TnTest::MessageOf<EPaneManager>([&] { PaneFactory().CreatePane(Form, "NoSuchType", ""); });
    EXPECT_EQ(raised, "Unable to create pane for object type NoSuchType!");
    try {
        PaneFactory().CreatePane(Form, "NoSuchType", "");
    } catch (const EPaneManager& e) {
        EXPECT_EQ(e.ErrorNo(), 1029);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
    }
    {
        TPaneClassRegistrar temporary(UiKit::ComponentClass<TViPane1>(), "Transient", "gone soon");
        EXPECT_TRUE(PaneFactory().HasPaneForObjectType("transient"));
    }
    // The key stays listed, but nothing is made from a class whose library is gone.
    EXPECT_GE(PaneFactory().PaneClasses().IndexOfKey("Transient"), 0);
    EXPECT_FALSE(PaneFactory().HasPaneForObjectType("Transient"));
    EXPECT_EQ(TnTest::MessageOf<EPaneManager>([&] { PaneFactory().CreatePane(Form, "Transient", ""); }),
              "Unable to create pane for object type Transient!");
}

TEST_F(PaneTest, HeightsAreSharedInProportionWithSplitters) {
    IViPane* p[3] = {NewPane(100), NewPane(100), NewPane(200)};
    for (IViPane* pane : p) Manager->AddPane(pane);
    ASSERT_EQ(Manager->PaneCount(), 3);
    EXPECT_EQ(Manager->GetVertSplitter(), nullptr); // a client-aligned frame has none
    EXPECT_EQ(p[0]->GetPaneControl()->BoundsRect(), (UiKit::TRect{0, 0, 300, 100}));
    EXPECT_EQ(p[0]->GetSplitter()->BoundsRect(), (UiKit::TRect{0, 100, 300, 5}));
    EXPECT_EQ(p[1]->GetPaneControl()->BoundsRect(), (UiKit::TRect{0, 105, 300, 100}));
    EXPECT_EQ(p[1]->GetSplitter()->BoundsRect(), (UiKit::TRect{0, 205, 300, 5}));
    EXPECT_EQ(p[2]->GetPaneControl()->BoundsRect(), (UiKit::TRect{0, 210, 300, 200}));
    EXPECT_EQ(p[2]->GetSplitter(), nullptr);
    EXPECT_EQ(Manager->GetDefaultFocusedPane(), p[2]);
    // A resize of the frame keeps the proportions of the heights stored just before it.
    Form->SetClientSize(300, 830);
    EXPECT_EQ(p[0]->GetPaneControl()->Height(), 205);
    EXPECT_EQ(p[1]->GetPaneControl()->Height(), 205);
    EXPECT_EQ(p[2]->GetPaneControl()->Height(), 410);
}

TEST_F(PaneTest, RemovalTakesTheRightSplitterAndSharesTheRoomAgain) {
    IViPane* p[3] = {NewPane(100), NewPane(100), NewPane(200)};
    for (IViPane* pane : p) Manager->AddPane(pane);
    int removedEvents = 0;
    p[1]->SetOnRemovedFromFrame([&](IViPane*) { ++removedEvents; });
    // The middle pane takes its own splitter with it.
    p[1]->SetPaneManager(nullptr);
    EXPECT_EQ(removedEvents, 1);
    EXPECT_EQ(p[1]->GetSplitter(), nullptr);
    EXPECT_FALSE(p[1]->GetVisible());
    EXPECT_EQ(p[1]->GetPaneControl()->Parent(), nullptr);
    EXPECT_EQ(p[0]->GetPaneControl()->Height(), 135);
    EXPECT_EQ(p[2]->GetPaneControl()->Height(), 270);
    // The last pane takes the splitter of the one before, which fills the frame again.
    p[2]->SetPaneManager(nullptr);
    EXPECT_EQ(p[0]->GetSplitter(), nullptr);
    EXPECT_EQ(p[0]->GetPaneControl()->Align(), UiKit::alClient);
    EXPECT_EQ(p[0]->GetPaneControl()->BoundsRect(), (UiKit::TRect{0, 0, 300, 410}));
    EXPECT_EQ(Manager->GetDefaultFocusedPane(), p[0]);
    p[0]->SetPaneManager(nullptr);
    EXPECT_EQ(Manager->PaneCount(), 0);
    EXPECT_EQ(Manager->GetDefaultFocusedPane(), nullptr);
}

TEST_F(PaneTest, AFrameBesideOthersGetsAVerticalSplitterAndLosesItsWidthWhenEmpty) {
    Frame->SetAlign(UiKit::alLeft);
    Frame->SetWidth(120);
    Manager->SetFrameControl(nullptr);
    Manager->SetFrameControl(Frame);
    Manager->SetShowVerticalButton(true);
    IViPane* pane = NewPane(100);
    Manager->AddPane(pane);
    auto* splitter = dynamic_cast<UiKit::TSplitter*>(Manager->GetVertSplitter());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->Align(), UiKit::alLeft);
    EXPECT_EQ(splitter->Left(), 120);
    EXPECT_TRUE(splitter->ButtonVisible());
    EXPECT_EQ(splitter->FindControl(), Frame);
    pane->SetPaneManager(nullptr);
    EXPECT_EQ(Frame->Width(), 0);
    EXPECT_EQ(Manager->GetVertSplitter(), nullptr);
    // The next pane brings the remembered width back.
    Manager->AddPane(pane);
    EXPECT_EQ(Frame->Width(), 120);
}

TEST_F(PaneTest, RemoveAllPanesTellsEachPaneOnce) {
    IViPane* p[3] = {NewPane(100), NewPane(100), NewPane(200)};
    for (IViPane* pane : p) Manager->AddPane(pane);
    Removings = 0;
    Manager->RemoveAllPanes();
    EXPECT_EQ(Removings, 3);
    EXPECT_EQ(Manager->PaneCount(), 0);
    for (IViPane* pane : p) {
        EXPECT_EQ(pane->GetPaneManager(), nullptr);
        EXPECT_EQ(pane->GetSplitter(), nullptr);
        EXPECT_FALSE(pane->GetVisible());
    }
    // Added again, they stack as before.
    for (IViPane* pane : p) Manager->AddPane(pane);
    EXPECT_EQ(Manager->PaneCount(), 3);
    Manager->DestroyAllPanes();
    EXPECT_EQ(Manager->PaneCount(), 0);
}

TEST_F(PaneTest, TheDefaultPaneMustBeManaged8045AndAMissingHeightFailsTheAssertion) {
    IViPane* mine = NewPane(100);
    IViPane* stranger = NewPane(100);
    Manager->AddPane(mine);
    try {
        Manager->SetDefaultFocusedPane(stranger);
        FAIL();
    } catch (const EPaneManager& e) {
        EXPECT_EQ(e.ErrorNo(), 8045);
        EXPECT_EQ(e.Message(), "Can't set DefaultFocusedPane to a pane that is not managed by this pane manager!");
    }
    Manager->SetDefaultFocusedPane(nullptr);
    EXPECT_EQ(Manager->GetDefaultFocusedPane(), nullptr);
    IViPane* uninitialised = PaneFactory().CreatePane(Form, "ObjTypeOne", "");
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { Manager->AddPane(uninitialised); }),
              "Pane TViPane1's PrevHeight property equals 0. This is probably because it has an Initialize method "
              "that doesn't call inherited!");
}

TEST_F(PaneTest, FocusEntersAndLeavesPaneFramesAndOnlyTheNewestManagerHoldsTheScreen) {
    auto* p1 = dynamic_cast<TViPane1*>(NewPane(100));
    auto* p2 = dynamic_cast<TViPane1*>(NewPane(100));
    Manager->AddPane(p1);
    Manager->AddPane(p2);
    std::vector<std::string> events;
    for (TViPane1* p : {p1, p2}) {
        p->OnEnterFrame = [&events, p](Rtl::TObject*) { events.push_back("enter " + p->Name()); };
        p->OnExitFrame = [&events, p](Rtl::TObject*) { events.push_back("exit " + p->Name()); };
    }
    Form->Show();
    p1->Edit->SetFocus();
    QApplication::processEvents();
    p2->Edit->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(Manager->FocusedPaneFrame(), p2);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "enter " + p1->Name());
    EXPECT_EQ(events[1], "exit " + p1->Name());
    EXPECT_EQ(events[2], "enter " + p2->Name());
    // An older manager going leaves the newer one's handler in place.
    auto* newer = Rtl::New<TViPaneManager>(Form);
    Manager->Free();
    Manager = nullptr;
    EXPECT_EQ(UiKit::TScreen::Instance().ActiveControlChangeHolder(), newer);
    newer->Free();
    EXPECT_FALSE(UiKit::TScreen::Instance().HasActiveControlChange());
}

TEST_F(PaneTest, MaximiseMinimisesTheOthersAndNestedPanesBringTheirActionLists) {
    IViPane* p[2] = {NewPane(100), NewPane(100)};
    for (IViPane* pane : p) Manager->AddPane(pane);
    Manager->Maximize(p[0]);
    EXPECT_EQ(p[0]->GetPaneControl()->Align(), UiKit::alClient);
    EXPECT_EQ(p[1]->GetPaneControl()->Align(), UiKit::alTop);
    EXPECT_NE(p[1]->GetSplitter(), nullptr);
    // A pane inside another pane: its action list works in the form that hosts the outer one.
    auto* outer = dynamic_cast<TViPane1*>(PaneFactory().CreatePane(nullptr, "ObjTypeOne", ""));
    auto* inner = dynamic_cast<TViPane1*>(PaneFactory().CreatePane(outer, "ObjTypeOne", ""));
    inner->SetParent(outer);
    auto* actions = Rtl::New<UiKit::TActionList>(inner);
    outer->ChangeParent(Frame);
    auto& lists = Form->ActionLists();
    EXPECT_NE(std::find(lists.begin(), lists.end(), actions), lists.end());
    outer->ChangeParent(nullptr);
    EXPECT_EQ(std::find(lists.begin(), lists.end(), actions), lists.end());
    outer->Free();
}

TEST_F(PaneTest, ExperimentPaneManagerShowsOnePanePerModelObject) {
    auto* exp = Rtl::New<TExpPaneManager>(Form);
    Manager->SetFrameControl(nullptr);
    exp->SetFrameControl(Frame);
    Intf<BaseStore::IEMRoot> a(Rtl::New<BaseModel::TEMNamedObject>()->AsEMRoot());
    Intf<BaseStore::IEMRoot> b(Rtl::New<BaseModel::TEMNamedObject>()->AsEMRoot());
    EXPECT_EQ(exp->CreatePaneForObject(a.get(), "ObjTypeTwo", ""), 0);
    EXPECT_EQ(exp->CreatePaneForObject(b.get(), "ObjTypeTwo", ""), 1);
    auto* pa = dynamic_cast<TViPane2*>(exp->GetPanes(0));
    auto* pb = dynamic_cast<TViPane2*>(exp->GetPanes(1));
    EXPECT_TRUE(pa->GetSleeping());
    EXPECT_GT(pa->GetPrevHeight(), 0);
    EXPECT_EQ(exp->PaneIndexOfObject(b.get()), 1);
    EXPECT_EQ(exp->GetActivePaneIndex(), -1);
    exp->ActivatePane(0, true);
    EXPECT_EQ(exp->GetActivePaneIndex(), 0);
    EXPECT_EQ(pa->Activations, 1);
    EXPECT_FALSE(pa->GetSleeping());
    EXPECT_EQ(pa->Parent(), Frame);
    exp->ActivatePane(b.get(), false);
    EXPECT_EQ(exp->GetActivePane(), static_cast<IExpChildPane*>(pb));
    EXPECT_EQ(pb->Activations, 0);
    EXPECT_TRUE(pa->GetSleeping());
    EXPECT_EQ(pa->GetPaneManager(), nullptr);
    exp->EvaluateAccessRights();
    EXPECT_EQ(pa->Evaluated, 1);
    pb->CanClose = false;
    EXPECT_FALSE(exp->CloseQuery());
    // A pane the manager does not own is refused.
    auto* foreign = dynamic_cast<TViPane2*>(PaneFactory().CreatePane(Form, "ObjTypeTwo", ""));
    try {
        exp->InitPane(a.get(), foreign);
        FAIL();
    } catch (const EPaneManager& e) {
        EXPECT_EQ(e.ErrorNo(), 8046);
    }
    // A pane that is freed leaves the list; an absent object shows none.
    pa->Free();
    EXPECT_EQ(exp->GetPaneCount(), 1);
    exp->ActivatePane(a.get(), true);
    EXPECT_EQ(exp->GetActivePane(), nullptr);
}

TEST_F(PaneTest, ExperimentPanesLetGoOfTheControllerWhileItChangesAndThenGetTheNewOne) {
    auto* exp = Rtl::New<TExpPaneManager>(Form);
    Intf<BaseStore::IEMRoot> a(Rtl::New<BaseModel::TEMNamedObject>()->AsEMRoot());
    Intf<BaseStore::IEMRoot> b(Rtl::New<BaseModel::TEMNamedObject>()->AsEMRoot());
    exp->CreatePaneForObject(a.get(), "ObjTypeTwo", "");
    exp->CreatePaneForObject(b.get(), "ObjTypeTwo", "");
    Intf<IPaneRemoteController> first(Rtl::New<TTestController>());
    Intf<IPaneRemoteController> second(Rtl::New<TTestController>());
    struct TStep {
        const char* What;
        std::function<void()> Run;
        IPaneRemoteController* Held; // what every pane holds afterwards
    };
    const TStep steps[] = {
        {"the first controller arrives", [&] { exp->RemoteControllerChanged(nullptr, first.get()); }, first.get()},
        {"it is about to be replaced", [&] { exp->RemoteControllerChanging(second.get()); }, nullptr},
        {"the second one took over", [&] { exp->RemoteControllerChanged(first.get(), second.get()); }, second.get()},
        {"it is about to go", [&] { exp->RemoteControllerChanging(nullptr); }, nullptr},
    };
    std::vector<IPaneRemoteController*> expected;
    for (const TStep& step : steps) {
        step.Run();
        if (expected.empty() || expected.back() != step.Held) expected.push_back(step.Held);
        for (int i = 0; i < exp->GetPaneCount(); ++i) {
            auto* pane = dynamic_cast<TViPane2*>(exp->GetPanes(i));
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(pane->GetRemoteController().get(), step.Held) << step.What << ", pane " << i;
            EXPECT_EQ(pane->GivenBefore, expected) << step.What << ", pane " << i;
            EXPECT_EQ(pane->GivenAfter, expected) << step.What << ", pane " << i;
        }
    }
}

} // namespace PaneTests
