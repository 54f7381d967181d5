// The base panes on Qt's offscreen platform: the pane chain's order of calls around a model object, locks and
// rights, application-property paths and the component visitor; the list pane with its overview, child panes,
// add, remove and rename with their refusals; the modal dialog base in its real modal loop.

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "app/basepanes/fBasePane.h"
#include "app/basepanes/fChartSettingsPanes.h"
#include "app/basepanes/fExpChildListPane.h"
#include "app/basepanes/fExpModelPanes.h"
#include "app/basepanes/fListButtonFrame.h"
#include "app/basepanes/fObjectDialogs.h"
#include "app/basepanes/fPropEditors.h"

#include "foundation/base/objects/QblForms.h"
#include "model/impDUDuvModel.h"
#include "model/samples/impSampleProperties.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/sys/BuildInfo.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeView.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/shell/impViTree.h"
#include "ui/shell/intViApplication.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>

namespace BasePanesTests {

using namespace BasePanes;
using BaseStore::IEMRoot;
using Rtl::Intf;

// A pane that writes down the calls of the chain's virtuals, with what GetEMRoot answered at that moment.
class TRecordingPane : public TTemplateAwarePane {
    // Each override below calls the inherited method first and records afterwards, so an entry
    // shows the state the base left behind, and entries made by calls nested inside the base come
    // before the outer one.
    TN_CLASS(TRecordingPane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    std::vector<std::string> Calls;
    // Asks GetEMRoot afresh at each call, which is how an entry can show the old object in
    // Changing and the new one in Changed. The answer is "-" when there is no object or when it
    // has no IEMNamedObject interface.
    std::string Root() {
        auto named = Rtl::Supports<BaseStore::IEMNamedObject>(GetEMRoot());
        return named ? named->GetName() : "-";
    }
    // The raw pointer is wrapped in an Intf just for the interface query. This names the argument
    // of a hook, while Root() names what the pane holds, and the two differ during Changing:
    // "Changing(B) root A".
    static std::string NameOf(IEMRoot* o) {
        auto named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<IEMRoot>(o));
        return named ? named->GetName() : "-";
    }
    void EMRootChanging(IEMRoot* newObject) override {
        TTemplateAwarePane::EMRootChanging(newObject);
        Calls.push_back("Changing(" + NameOf(newObject) + ") root " + Root());
    }
    void EMRootChanged(IEMRoot* object) override {
        TTemplateAwarePane::EMRootChanged(object);
        Calls.push_back("Changed(" + NameOf(object) + ") root " + Root());
    }
    void EvaluateAccessRights() override {
        TTemplateAwarePane::EvaluateAccessRights();
        Calls.push_back("Rights");
    }
    void DoTransferFromObject() override {
        TTemplateAwarePane::DoTransferFromObject();
        Calls.push_back("Transfer " + Root());
    }
};

// A stored-looking object whose lock and rights a test sets.
class TLockedObject : public BaseModel::TEMPersistent {
    TN_CLASS(TLockedObject, BaseModel::TEMPersistent)
public:
    using BaseModel::TEMPersistent::TEMPersistent;
    // Starts empty, so a fresh object that counts as stored holds no write lock until a test gives
    // it one.
    BaseStore::TLockStateSet Locks;
    BaseStore::TAccessTypeSet Rights = AllAccessRights();
    // While true, the pane has to go by Locks. Setting it to false stands for an object not yet
    // saved, which may be edited with an empty lock set.
    bool Stored = true;
    BaseStore::TLockStateSet GetLockState() override { return Locks; }
    bool GetIsPersistent() override { return Stored; }
    bool CanAccess(BaseStore::TAccessType t) override { return Rights.Contains(t); }
};

// The pane the list pane opens for its items.
class TItemPane : public TTemplateAwarePane {
    TN_CLASS(TItemPane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    // The counter is static and is not reset between tests, so a test has to note its value first
    // and compare against that.
    static inline int Made = 0;
    // Counting here, and not where a pane is requested, means that a pane merely looked up again
    // does not raise the number.
    void AfterConstruction() override {
        TTemplateAwarePane::AfterConstruction();
        ++Made;
    }
};
// A namespace-scope object registers the class during static initialisation, before a test body
// runs. "TEMNamedObject" is the class that Named() creates, so the list pane can find TItemPane
// for the items of these tests.
const BaseViews::TPaneClassRegistrar RegisterItemPane(UiKit::ComponentClass<TItemPane>(), "TEMNamedObject",
                                                       "Item pane");

// A form host that notes the messages it is asked to show.
class TNotingHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base host is given a callback that ignores its text, so a test reads what was shown from
    // Messages alone.
    TNotingHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    // Notes the text first and then leaves the answer to the headless host. The remove test
    // depends on that answer being a "No", so this override must not choose a result of its own.
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message,
                                                      BaseRuntime::QblForms::TMsgDlgType type,
                                                      BaseRuntime::QblForms::TMsgDlgButtons buttons, int x, int y,
                                                      bool* dontAskAgain) override {
        Messages.push_back(message);
        return THeadlessFormHost::MessageDialog(message, type, buttons, x, y, dontAskAgain);
    }
};

// Pictures go under the current working directory, and create_directories accepts folders that are
// already there. The result of save is not looked at, so a picture is a by-product and never
// decides a test.
void Shoot(QWidget* widget, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "basepanes";
    std::filesystem::create_directories(shots);
    widget->grab().save(QString::fromStdString((shots / (name + ".png")).string()));
}

// Builds the object through its class pointer and returns it as a counted interface. The caller's
// Intf keeps the object alive, so tests hold it in a local for as long as they compare pointers
// with it.
Intf<IEMRoot> Named(const std::string& name) {
    auto* o = Rtl::New<BaseModel::TEMNamedObject>();
    o->SetName(name);
    return Intf<IEMRoot>(o->AsEMRoot());
}

class BasePanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form has no owner, so TearDown has to free it. Tests create their panes with the
        // form as owner and for the most part do not free them one by one.
        Form = Rtl::New<UiKit::TForm>(nullptr);
        Form->SetClientSize(700, 500);
    }
    void TearDown() override { Form->Free(); }
    UiKit::TForm* Form = nullptr;
};

// ---- The chain

TEST_F(BasePanesTest, TheModelObjectChangesBetweenChangingAndChangedAndIsThenReadAgain) {
    auto* pane = Rtl::New<TRecordingPane>(Form);
    pane->SetParent(Form);
    Intf<IEMRoot> a = Named("A"), b = Named("B");
    pane->SetEMRoot(a.get());
    // Before Initialize nothing is read from the object.
    EXPECT_EQ(pane->Calls, (std::vector<std::string>{"Changing(A) root -", "Changed(A) root A"}));
    pane->Calls.clear();
    // Initialize catches up on what SetEMRoot left out earlier: the rights are evaluated before
    // the transfer, so the transfer already runs with the right access state.
    pane->Initialize();
    EXPECT_EQ(pane->Calls, (std::vector<std::string>{"Rights", "Transfer A"}));
    pane->Calls.clear();
    // With the pane initialized, one call runs the whole chain. During Changing the pane still
    // answers A, which is the last moment at which an override can reach the old object.
    pane->SetEMRoot(b.get());
    EXPECT_EQ(pane->Calls,
              (std::vector<std::string>{"Changing(B) root A", "Changed(B) root B", "Rights", "Transfer B"}));
    pane->Calls.clear();
    // Setting the object the pane already holds is no change and calls none of the hooks. Code
    // that needs a fresh read must therefore set null in between or use another way.
    pane->SetEMRoot(b.get());
    EXPECT_TRUE(pane->Calls.empty());
    // Through the shell's interface as the experiment pane manager sets it.
    static_cast<BaseViews::IExpChildPane*>(pane)->SetModelObject(a.get());
    EXPECT_EQ(pane->Calls.front(), "Changing(A) root B");
    EXPECT_EQ(static_cast<BaseViews::IExpChildPane*>(pane)->GetModelObject().get(), a.get());
    // Freeing the pane lets go of the object (the pane's reference is the only one left besides ours).
    const std::int32_t before = a->GetRefCount();
    // The pane is freed before its owner, the form. The count is compared with a value taken just
    // before, because the number of other references is not part of the contract.
    pane->Free();
    EXPECT_EQ(a->GetRefCount(), before - 1);
}

// Each case sets lock, rights and stored state on the same object and asks the pane again.
// Modifying needs both the session's own write lock and the modify right: case three holds the
// lock but has only atRead, so it is refused.
TEST_F(BasePanesTest, LocksAndRightsComeFromTheStoredSubject) {
    auto* pane = Rtl::New<TTemplateAwarePane>(Form);
    auto* object = Rtl::New<TLockedObject>();
    Intf<IEMRoot> root(object->AsEMRoot());
    pane->SetEMRoot(root.get());
    pane->Initialize();
    struct Case {
        BaseStore::TLockStateSet Locks;
        BaseStore::TAccessTypeSet Rights;
        bool Stored;
        // Expected answers: whether the object may be modified, and whether a template may be
        // applied to it. The two agree in every case here, since applying a template changes the
        // object.
        bool Modify, Apply;
    } cases[] = {
        {{BaseStore::lsActiveWrite}, AllAccessRights(), true, true, true},
        {{BaseStore::lsOtherWrite}, AllAccessRights(), true, false, false},
        {{BaseStore::lsActiveWrite}, {BaseStore::atRead}, true, false, false},
        // Not stored yet: held by this session alone.
        {{}, AllAccessRights(), false, true, true},
    };
    for (const Case& c : cases) {
        object->Locks = c.Locks;
        object->Rights = c.Rights;
        object->Stored = c.Stored;
        // The fields above are plain members and tell the pane nothing when they change, so the
        // pane has to be asked to evaluate again before its answers are read.
        pane->EvaluateAccessRights();
        EXPECT_EQ(pane->CanModifyObject(), c.Modify);
        EXPECT_EQ(pane->AllowApplyTemplate(), c.Apply);
        // The action's Enabled flag is already up to date after EvaluateAccessRights, without a
        // separate update of an action list.
        EXPECT_EQ(pane->actApplyTemplate->Enabled, c.Apply);
        // Saving a template reads the object without changing it, so it stays allowed in all four
        // cases, even under another session's write lock.
        EXPECT_TRUE(pane->AllowSaveTemplate());
    }
    // The subject named for the pane stands for the object.
    auto* subject = Rtl::New<TLockedObject>();
    Intf<IEMRoot> keep(subject->AsEMRoot());
    // The last case left `object` unstored and free to modify. The subject is stored and locked by
    // another session, so a pane without lsActiveWrite shows that the answer now comes from the
    // subject.
    subject->Locks = {BaseStore::lsOtherExclusive};
    pane->SetObjectRightsSubject(keep.get());
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->LockState().Contains(BaseStore::lsActiveWrite));
    // A template pane switches into template mode and offers no template commands.
    std::string message = "x";
    // The message starts out as "x", so finding it empty afterwards proves that a successful
    // switch clears the text and does not merely leave it alone.
    EXPECT_TRUE(pane->SwitchToTemplateMode(message));
    EXPECT_TRUE(message.empty());
    EXPECT_FALSE(pane->AllowSaveTemplate());
    EXPECT_FALSE(pane->pnlBottom->Visible());
    // Without an application object there is no user to restrict.
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atModify, "Analysis"));
}

// Covers two walks over the same nesting: upwards, where a pane builds its property path from the
// pane around it, and downwards, where the visitor reaches components inside nested panes.
TEST_F(BasePanesTest, PropertyPathsFollowTheNestingOfPanesAndTheVisitorStops) {
    auto* outer = Rtl::New<TTemplateAwarePane>(Form);
    outer->SetParent(Form);
    // The inner pane is owned by the outer one and also placed in its body panel, so its path has
    // to be found through a parent that is not itself a pane.
    auto* inner = Rtl::New<TRecordingPane>(outer);
    inner->SetParent(outer->pnlBody);
    auto* loose = Rtl::New<TRecordingPane>(outer);
    // The path segment is the class name without its leading T: TTemplateAwarePane gives
    // "TemplateAwarePane". Renaming a pane class therefore changes the path of its properties.
    EXPECT_EQ(outer->GetAppPropertyPath(), "/Panes/TemplateAwarePane");
    EXPECT_EQ(inner->ParentAppPropertyPath(), "/Panes/TemplateAwarePane");
    EXPECT_EQ(inner->GetAppPropertyPath(), "/Panes/TemplateAwarePane/RecordingPane");
    // A pane owned by another but not placed in it yet finds it by its owner.
    EXPECT_EQ(loose->GetAppPropertyPath(), "/Panes/TemplateAwarePane/RecordingPane");
    int visited = 0;
    bool sawInnerBody = false;
    // The first walk never sets its stop flag, so it counts all the components reached and serves
    // as the measure for the stopped walk below.
    outer->VisitComponents([&](Rtl::TComponent* c, bool&) {
        ++visited;
        if (c == inner->pnlBody) sawInnerBody = true;
    });
    EXPECT_TRUE(sawInnerBody);
    int untilStop = 0;
    outer->VisitComponents([&](Rtl::TComponent* c, bool& stop) {
        ++untilStop;
        // The flag becomes true at the inner pane and ends the walk there, so fewer components are
        // counted than in the full walk. The test compares the two counts and does not depend on
        // an exact number of controls.
        stop = c == inner;
    });
    EXPECT_LT(untilStop, visited);
    // The title line shows the title.
    outer->SetTitle("Overview of things");
    EXPECT_EQ(outer->lblTitle->Caption(), "Overview of things");
}

// ---- The list pane

class TListPaneFixture : public BasePanesTest {
protected:
    void SetUp() override {
        BasePanesTest::SetUp();
        // The registration is given a pointer to Host, so Host has to outlive it. Host is also in
        // place before the list pane exists, so questions asked by the pane reach this host.
        Registration = std::make_unique<BaseRuntime::QblForms::TFormHostRegistration>(&Host);
        List = Intf<IEMRoot>(Rtl::New<BaseModel::TEMList>()->AsEMRoot());
        Pane = Rtl::New<TExpChildListPane>(Form);
        Pane->SetParent(Form);
        Pane->UiKit::TControl::SetAlign(UiKit::alClient);
        // The list is set before Initialize, so the first fill of the combo box happens during
        // Initialize. Tests that start from an empty list add their items to the model afterwards
        // and rely on the pane following it.
        Pane->SetEMRoot(List.get());
        Pane->Initialize();
    }
    void TearDown() override {
        // The form and its panes go first, while the host is still registered, so a pane that is
        // being closed still finds it. The registration is dropped after that.
        BasePanesTest::TearDown();
        Registration.reset();
    }
    // Queries the list interface from the same object the pane shows. Changes made through it
    // reach the model directly and not through the pane's own AddItem or RemoveItem.
    Intf<BaseStore::IEMList> ModelList() { return Rtl::Supports<BaseStore::IEMList>(List); }
    // Brings the Enabled flags of the item commands up to date on demand, so a test does not have
    // to wait for idle processing before reading them.
    void aclUpdate() { Pane->aclItems->UpdateActions(); }
    TNotingHost Host;
    std::unique_ptr<BaseRuntime::QblForms::TFormHostRegistration> Registration;
    Intf<IEMRoot> List;
    TExpChildListPane* Pane = nullptr;
};

// Follows two items through their whole life. One is changed through the pane and the other
// through the model list, and after each step the combo box, the model list and the pane manager
// have to agree.
TEST_F(TListPaneFixture, ItemsAreAddedShownRenamedAndRemovedWithTheirPanes) {
    EXPECT_EQ(Pane->cbItems->ItemTexts(), (std::vector<std::string>{"(Overview)"}));
    EXPECT_TRUE(Pane->GetOverviewFrame()->Visible());
    EXPECT_EQ(Pane->GetListOverview()->GetList().get(), ModelList().get());
    // The overview's add event adds through the pane.
    const int made = TItemPane::Made;
    Intf<IEMRoot> a = Named("Alpha");
    // The overview does not add by itself but raises an event, which the pane answers. Calling the
    // event's handler directly takes the same path as the overview would.
    Rtl::Supports<IListOverview>(Intf<Rtl::IInterface>(Pane->GetListOverview()))->GetOnAddItem()(a.get());
    EXPECT_EQ(ModelList()->GetCount(), 1);
    EXPECT_EQ(Pane->cbItems->ItemTexts(), (std::vector<std::string>{"(Overview)", "Alpha"}));
    EXPECT_EQ(Pane->cbItems->ItemIndex(), 1);
    EXPECT_EQ(Pane->GetActiveItem().get(), a.get());
    EXPECT_EQ(TItemPane::Made, made + 1);
    EXPECT_FALSE(Pane->GetOverviewFrame()->Visible());
    // Something that is no model object makes no item.
    EXPECT_FALSE(Pane->AddItem(nullptr));
    // Items added to the model list elsewhere appear; picking one in the list shows its pane.
    Intf<IEMRoot> b = Named("Beta");
    ModelList()->Add(b.get());
    EXPECT_EQ(Pane->cbItems->ItemTexts(), (std::vector<std::string>{"(Overview)", "Alpha", "Beta"}));
    Pane->cbItems->SetItemIndex(2);
    EXPECT_EQ(Pane->GetActiveItem().get(), b.get());
    Pane->cbItems->SetItemIndex(0);
    // On the overview the active item is null, so a caller has to check for it before use.
    EXPECT_FALSE(Pane->GetActiveItem());
    EXPECT_TRUE(Pane->GetOverviewFrame()->Visible());
    // Both item panes are still held although the overview is showing. Without resource saving,
    // leaving an item hides its pane and does not drop it.
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 2);
    Shoot(Form->Widget(), "list-pane-overview");
    // Renaming: an empty name is refused with its reason.
    Pane->ShowItem(a.get());
    // A name made of blanks counts as empty. The reason stays readable in LastRefusal after the
    // call has returned false.
    EXPECT_FALSE(Pane->RenameItem(a.get(), "  "));
    EXPECT_EQ(Pane->LastRefusal(), "A name must be given.");
    EXPECT_TRUE(Pane->RenameItem(a.get(), "Gamma"));
    EXPECT_EQ(Pane->cbItems->Items(1), "Gamma");
    // Removing takes it from the list and drops its pane.
    Pane->RemoveItem(a.get());
    EXPECT_EQ(ModelList()->GetCount(), 1);
    // The count falls from two to one, so the pane of the removed item is gone while Beta's pane,
    // hidden at this moment, is kept.
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 1);
    EXPECT_EQ(Pane->cbItems->ItemTexts(), (std::vector<std::string>{"(Overview)", "Beta"}));
    // An item removed from the model list elsewhere loses its pane as well.
    ModelList()->Remove(b.get());
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 0);
}

// Runs the commands as a user would, through their actions. The rename opens a real modal dialog,
// and the removal asks its question through the registered form host.
TEST_F(TListPaneFixture, TheCommandsRenameInTheirDialogAndRemoveOnlyWhenTheUserAgrees) {
    Intf<IEMRoot> a = Named("Alpha"), b = Named("Beta");
    ModelList()->Add(a.get());
    ModelList()->Add(b.get());
    Pane->ShowItem(a.get());
    aclUpdate();
    EXPECT_TRUE(Pane->actRenameItem->Enabled);
    std::string reason;
    // The callback has to be queued before the command runs, because Execute returns only once the
    // dialog has closed. The dialog's own event loop then delivers the timer.
    QTimer::singleShot(0, [&] {
        // The dialog is created inside the command, so the test has no pointer to it and finds it
        // through Qt's active modal widget. The cast gives null if some other dialog is open.
        auto* dlg = dynamic_cast<TItemNameDlg*>(UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->ItemName(), "Alpha");
        dlg->SetItemName("");
        // Taken while the name is empty and compared after the dialog has gone. The reason is
        // already there right after SetItemName, without idle processing.
        reason = dlg->ReasonText();
        dlg->SetItemName("Delta");
        dlg->ClickOK();
    });
    EXPECT_TRUE(Pane->actRenameItem->Execute());
    EXPECT_EQ(reason, "A name must be given.");
    EXPECT_EQ(Pane->cbItems->Items(1), "Delta");
    // The question is answered "No" by a host without a person: nothing is removed.
    EXPECT_TRUE(Pane->actRemoveItem->Execute());
    // Execute returned true although the user declined: its result says that the command ran, not
    // that something was removed.
    EXPECT_EQ(ModelList()->GetCount(), 2);
    // On the overview nothing can be removed or renamed.
    Pane->ShowOverview();
    // Showing the overview changes the state the commands depend on, so their flags are updated
    // before they are read. The rename button then follows its action.
    aclUpdate();
    EXPECT_FALSE(Pane->actRemoveItem->Enabled);
    EXPECT_FALSE(Pane->actRenameItem->Enabled);
    EXPECT_FALSE(Pane->btnRenameItem->Enabled());
}

// With resource saving on, showing B drops the pane of A, so the count stays at one. Pointers to
// item panes must therefore not be kept across a change of item in this mode.
TEST_F(TListPaneFixture, ConservingResourcesKeepsOnlyTheShownPane) {
    Pane->SetConserveResources(true);
    Intf<IEMRoot> a = Named("A"), b = Named("B");
    ModelList()->Add(a.get());
    ModelList()->Add(b.get());
    Pane->ShowItem(a.get());
    Pane->ShowItem(b.get());
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 1);
    EXPECT_EQ(Pane->GetActiveItem().get(), b.get());
}

// A list pane whose own rules refuse adding; its refusal reaches the user and the overview.
class TRefusingListPane : public TExpChildListPane {
    TN_CLASS(TRefusingListPane, TExpChildListPane)
public:
    using TExpChildListPane::TExpChildListPane;
    bool Refuse = true;
    bool CanAddItem(std::string& reason) override {
        // The inherited check runs first and may already add its own lines to the reason. The
        // lines below are appended, so no earlier explanation is lost.
        bool allowed = TExpChildListPane::CanAddItem(reason);
        // While this is set the result is forced to false whatever the base allowed. When it is
        // cleared, the base's answer and reason pass through unchanged.
        if (Refuse) {
            AddReasonLine(reason, "First line.");
            AddReasonLine(reason, "Second line.");
            allowed = false;
        }
        return allowed;
    }
};

// A list pane without an overview page whose hooks note their calls and whose removal a test forbids.
class THookedListPane : public TExpChildListPane {
    TN_CLASS(THookedListPane, TExpChildListPane)
public:
    using TExpChildListPane::TExpChildListPane;
    bool MayRemove = true;
    std::vector<std::string> Renamed;
    int InitCalls = 0;
    // Can only tighten the base's answer: MayRemove set to true does not permit a removal that the
    // base refuses, for instance when no item is shown.
    bool CanRemoveItem() override { return TExpChildListPane::CanRemoveItem() && MayRemove; }
    void DoRenameItem(IEMRoot* object) override {
        TExpChildListPane::DoRenameItem(object);
        // The name is read after the inherited call and is therefore the new one. The query's
        // result is used without a check, so the hook may be given only objects that have a name.
        Renamed.push_back(Rtl::Supports<BaseStore::IEMNamedObject>(Intf<IEMRoot>(object))->GetName());
    }
    // A null class makes the pane do without an overview, so GetOverviewFrame returns null for
    // this class and must be checked before use.
    UiKit::TComponentClass GetListOverviewClass() override { return nullptr; }
    void InitItemIndex() override {
        // Counted before the inherited call, so the call is noted even when the base finds nothing
        // to show.
        ++InitCalls;
        TExpChildListPane::InitItemIndex();
    }
};

// Contrasts a pane that has an overview with one that has none over the same model list, and then
// checks the hooks a derived pane can use to forbid a removal or to hear of a rename.
TEST_F(TListPaneFixture, TheRemoveRenameAndInitialLineHooksDecideAndHear) {
    Intf<IEMRoot> a = Named("Alpha"), b = Named("Beta");
    ModelList()->Add(a.get());
    ModelList()->Add(b.get());
    // With an overview the overview's line stays first.
    Pane->SetEMRoot(nullptr);
    // Setting the list a second time would be no change and would leave the pane as it is. The
    // null set before it makes the pane fill itself again.
    Pane->SetEMRoot(List.get());
    EXPECT_EQ(Pane->cbItems->ItemIndex(), 0);
    EXPECT_EQ(Pane->GetActivePane(), nullptr);
    // Without one, the first item is shown once the list is filled.
    auto* hooked = Rtl::New<THookedListPane>(Form);
    hooked->SetParent(Form);
    hooked->SetEMRoot(List.get());
    hooked->Initialize();
    // One call although the list was set before Initialize: the initial line is chosen during
    // Initialize, when the combo box is filled.
    EXPECT_EQ(hooked->InitCalls, 1);
    EXPECT_EQ(hooked->GetOverviewFrame(), nullptr);
    EXPECT_EQ(hooked->cbItems->ItemIndex(), 1);
    // Stops the test here if there is no pane, since the next check goes through the pointer.
    ASSERT_NE(hooked->GetActivePane(), nullptr);
    EXPECT_EQ(hooked->GetActivePane()->GetModelObject().get(), a.get());
    EXPECT_EQ(hooked->GetActiveChildPane(), hooked->GetActivePane());
    // The Remove command follows CanRemoveItem.
    hooked->aclItems->UpdateActions();
    EXPECT_TRUE(hooked->actRemoveItem->Enabled);
    // A plain field, so the command keeps its old state until the action list is updated again.
    // The button takes its state from the action.
    hooked->MayRemove = false;
    hooked->aclItems->UpdateActions();
    EXPECT_FALSE(hooked->actRemoveItem->Enabled);
    EXPECT_FALSE(hooked->btnRemoveItem->Enabled());
    // DoRenameItem hears an accepted rename only.
    EXPECT_FALSE(hooked->RenameItem(a.get(), ""));
    EXPECT_TRUE(hooked->Renamed.empty());
    // Renamed was empty after the refused attempt and now holds one name, so the hook runs once
    // and after the name has been accepted.
    EXPECT_TRUE(hooked->RenameItem(a.get(), "Gamma"));
    EXPECT_EQ(hooked->Renamed, std::vector<std::string>{"Gamma"});
    // An empty list leaves nothing to show.
    ModelList()->Remove(a.get());
    ModelList()->Remove(b.get());
    hooked->SetEMRoot(nullptr);
    hooked->SetEMRoot(List.get());
    // One call came from Initialize, and two more over the removals and the two SetEMRoot calls.
    // The hook therefore also runs when there is nothing to fill, and an override has to cope with
    // an empty list.
    EXPECT_EQ(hooked->InitCalls, 3);
    EXPECT_EQ(hooked->GetActivePane(), nullptr);
}

// One refusal has to show in three places: as the overview's text, as the disabled Add command and
// as a message to the user when AddItem is called anyway.
TEST_F(TListPaneFixture, ARefusedAddShowsItsReasonsAndAddsNothing) {
    auto* refusing = Rtl::New<TRefusingListPane>(Form);
    refusing->SetEMRoot(List.get());
    refusing->Initialize();
    // The parts of a reason are joined by CR LF and passed to the overview in that form.
    EXPECT_EQ(refusing->GetListOverview()->GetNoAddReason(), "First line.\r\nSecond line.");
    EXPECT_FALSE(refusing->actAddItem->Enabled);
    Intf<IEMRoot> a = Named("A");
    // AddItem asks CanAddItem itself and does not rely on the command being disabled, so code that
    // calls it directly gets the same refusal.
    EXPECT_FALSE(refusing->AddItem(a.get()));
    EXPECT_EQ(ModelList()->GetCount(), 0);
    // Checked with ASSERT because back() on an empty vector is undefined.
    ASSERT_FALSE(Host.Messages.empty());
    // The message carries the same two lines, but parted by a plain line feed: the CR LF of the
    // reason text is converted before it is shown.
    EXPECT_EQ(Host.Messages.back(), "First line.\nSecond line.");
    refusing->Refuse = false;
    // The pane does not notice that Refuse has changed. Evaluating the rights asks CanAddItem
    // again and switches the command on.
    refusing->EvaluateAccessRights();
    EXPECT_TRUE(refusing->actAddItem->Enabled);
    EXPECT_TRUE(refusing->AddItem(a.get()));
    // A list that the user may not change refuses too.
    auto* locked = Rtl::New<TLockedObject>();
    Intf<IEMRoot> owner(locked->AsEMRoot());
    locked->Locks = {BaseStore::lsOtherWrite};
    // The list pane now takes its lock from this subject and not from the list. Another session's
    // write lock on the owner is thus enough to forbid adding to the list.
    refusing->SetObjectRightsSubject(owner.get());
    refusing->EvaluateAccessRights();
    std::string reason;
    refusing->Refuse = false;
    // With Refuse off, the derived class adds nothing, so the reason has to be exactly the one
    // line of the base class.
    EXPECT_FALSE(refusing->CanAddItem(reason));
    EXPECT_EQ(reason, "You may not change this list.");
}

// ---- The modal dialog

class TGateDlg : public TBaseModalDlg {
    // Splits the two conditions for closing with OK. Open decides whether OK can be pressed at
    // all, and Apply decides whether the press may close the dialog.
    TN_CLASS(TGateDlg, TBaseModalDlg)
public:
    using TBaseModalDlg::TBaseModalDlg;
    bool Open = false;
    bool Apply = false;
    int Applied = 0;
    bool CanClickOK(std::string& reason) override {
        // The reason is assigned in both cases, so an explanation from an earlier call cannot
        // remain once the gate is open.
        reason = Open ? "" : "The gate is shut.\r\nOpen it first.";
        return Open;
    }
    bool DoApplyChanges() override {
        // Counts attempts and not successes, which lets the test tell an OK that was never let
        // through from one whose changes were refused.
        ++Applied;
        return Apply;
    }
};

// The same dialog is shown three times: ended with OK, with Cancel and with the window's close
// button. Applied grows over all three, so it shows which of these paths try to apply.
TEST_F(BasePanesTest, OkFollowsCanClickOkAndClosesOnlyWhenTheChangesApply) {
    Rtl::TOwned<TGateDlg> dlg = Rtl::NewOwned<TGateDlg>(nullptr);
    bool wasModal = false, disabledFirst = false;
    std::string reasonShown;
    QTimer::singleShot(0, [&] {
        // Noted in variables and checked after ShowModal has returned, because dlg is modal only
        // while its loop is running.
        wasModal = dlg->IsModal() && QApplication::activeModalWidget() == dlg->Widget();
        disabledFirst = !dlg->OKEnabled();
        reasonShown = dlg->ReasonText();
        // Pressing a disabled OK does nothing.
        EXPECT_FALSE(dlg->ClickOK());
        // The refusal comes before DoApplyChanges, so a dialog may rely on CanClickOK having
        // agreed by the time it applies its changes.
        EXPECT_EQ(dlg->Applied, 0);
        Shoot(dlg->Widget(), "modal-dialog-refusing");
        dlg->Open = true;
        // Changing Open does not tell the dialog anything. Idle processing makes it ask CanClickOK
        // again and update the button and the reason text.
        UiKit::ProcessIdle();
        EXPECT_TRUE(dlg->OKEnabled());
        EXPECT_EQ(dlg->ReasonText(), "");
        // Changes that do not apply keep the dialog open.
        EXPECT_FALSE(dlg->ClickOK());
        EXPECT_EQ(dlg->Applied, 1);
        EXPECT_TRUE(dlg->Widget()->isVisible());
        dlg->Apply = true;
        // Ends the modal loop with mrOk. This is the second attempt to apply, after the refused
        // one above, which is why Applied is 2 afterwards.
        dlg->btnOK->Click();
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(disabledFirst);
    EXPECT_EQ(reasonShown, "The gate is shut.\nOpen it first.");
    EXPECT_EQ(dlg->Applied, 2);
    EXPECT_FALSE(dlg->Widget()->isVisible());
    // Cancel, and the window's own close button, end it with Cancel without applying.
    QTimer::singleShot(0, [&] { dlg->btnCancel->Click(); });
    // Open and Apply are still true from the first run, so an attempt to apply would have
    // succeeded and been counted. Applied staying at 2 shows that Cancel does not try.
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    // Closing the Qt widget directly has to go through the same path as Cancel, or ShowModal would
    // not return with mrCancel.
    QTimer::singleShot(0, [&] { dlg->Widget()->close(); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(dlg->Applied, 2);
}

TEST_F(BasePanesTest, TheRenameDialogAsksTheListPaneAboutTheName) {
    Rtl::TOwned<TItemNameDlg> dlg = Rtl::NewOwned<TItemNameDlg>(nullptr);
    // Check both explains and decides. An empty name gives no reason but is still refused, so the
    // dialog has to follow the returned value and not the absence of a text.
    dlg->Check = [](const std::string& name, std::string& reason) {
        reason = name == "taken" ? "There is another item with the name taken." : "";
        return reason.empty() && !name.empty();
    };
    dlg->SetItemName("taken");
    // SetItemName runs the check straight away, so OK and the reason are right even before the
    // dialog is shown.
    EXPECT_FALSE(dlg->OKEnabled());
    EXPECT_EQ(dlg->ReasonText(), "There is another item with the name taken.");
    QTimer::singleShot(0, [&] {
        dlg->SetItemName("free");
        dlg->ClickOK();
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->ItemName(), "free");
}

// Empty lines are skipped on joining, so adding "" leaves no stray separator, and the empty text
// splits into no lines at all and not into one empty line.
TEST(BasePanesReasons, ReasonTextsSplitAndJoinByCrLf) {
    std::string text;
    AddReasonLine(text, "one");
    AddReasonLine(text, "");
    AddReasonLine(text, "two");
    EXPECT_EQ(text, "one\r\ntwo");
    EXPECT_EQ(SplitReasonLines(text), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(SplitReasonLines("").empty());
}

} // namespace BasePanesTests

namespace BasePanesTests {

// ---- The hooks of the chain around frames, articles, the remote controller and closing

// A pane on the model-pane chain that writes down every hook the base calls, in order.
class THookPane : public TATExperimentPane {
    // Whether an override records before or after the inherited call is part of what the test
    // expects. Hooks whose base goes on to call other hooks record first, so that the caller
    // stands before what it sets off.
    TN_CLASS(THookPane, TATExperimentPane)
public:
    using TATExperimentPane::TATExperimentPane;
    std::vector<std::string> Calls;
    bool AllowClose = true;
    bool Right = true;
    std::string RightName;
    void Initialize() override {
        // Recorded first: the inherited Initialize sets the read-only state, evaluates the rights
        // and reads the object, and those entries have to follow this one.
        Calls.push_back("Initialize");
        TATExperimentPane::Initialize();
    }
    void EMRootChanging(IEMRoot* o) override {
        TATExperimentPane::EMRootChanging(o);
        Calls.push_back("Changing");
    }
    void EMRootChanged(IEMRoot* o) override {
        TATExperimentPane::EMRootChanged(o);
        Calls.push_back("Changed");
    }
    void DoTransferFromObject() override {
        TATExperimentPane::DoTransferFromObject();
        Calls.push_back("TransferFrom");
    }
    void DoTransferToObject() override {
        TATExperimentPane::DoTransferToObject();
        Calls.push_back("TransferTo");
    }
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* m) override {
        TATExperimentPane::AfterInsertIntoFrame(m);
        Calls.push_back("AfterInsert");
    }
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* m) override {
        TATExperimentPane::BeforeRemoveFromFrame(m);
        Calls.push_back("BeforeRemove");
    }
    void CloseQuery(Rtl::TObject* sender, bool& canClose) override {
        // Recorded before the base, because the base asks OkToClose from here. The expected order
        // is "CloseQuery", then "OkToClose".
        Calls.push_back("CloseQuery");
        TATExperimentPane::CloseQuery(sender, canClose);
    }
    bool OkToClose() override {
        Calls.push_back("OkToClose");
        // The base is asked first, and AllowClose can only turn its consent into a refusal.
        return TATExperimentPane::OkToClose() && AllowClose;
    }
    void ArticleHandler(BaseRuntime::IPubArticle* article) override {
        TATExperimentPane::ArticleHandler(article);
        Calls.push_back("Article " + article->GetName());
    }
    void RemoteControllerChanged(BaseViews::IPaneRemoteController* c) override {
        // The base reacts to a controller by setting the read-only state again, so this entry is
        // written first. A null pointer means that the controller has left.
        Calls.push_back(c ? "Controller" : "NoController");
        TATExperimentPane::RemoteControllerChanged(c);
    }
    void EvaluateAccessRights() override {
        TATExperimentPane::EvaluateAccessRights();
        Calls.push_back("Rights");
    }
    void SetReadOnly(bool value) override {
        // Every call is recorded, even when the value does not change. One evaluation can
        // therefore show "Editable" followed by "ReadOnly", and these entries come before
        // "Rights", which is written when the evaluation ends.
        TATExperimentPane::SetReadOnly(value);
        Calls.push_back(value ? "ReadOnly" : "Editable");
    }
    // An empty name means that the pane asks for no particular right. The read-only test uses
    // this: with no name, Right set to false does not block editing.
    std::string EditRightName() override { return RightName; }
    bool HasGUIRight(BaseStore::TAccessType access, const std::string& name) override {
        // Right can only withdraw what the base grants. There is no user to restrict in these
        // tests, so the base agrees and Right decides.
        return TATExperimentPane::HasGUIRight(access, name) && Right;
    }
};

class TController : public Rtl::TInterfacedObject, public BaseViews::IPaneRemoteController {
    TN_CLASS(TController, Rtl::TInterfacedObject, BaseViews::IPaneRemoteController)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The pane still goes read-only under this controller, as the tests expect, so its mere
    // presence is enough for that.
    std::int32_t GetPolicies() override { return 0; }
    void PaneRemoving(BaseViews::IViPane*) override {}
};

// One pane passes through its whole life as a table of steps. Each step starts from the state the
// previous one left, so the steps cannot be reordered or run singly.
TEST_F(BasePanesTest, TheBaseCallsItsHooksInOrderFromTheObjectToTheFrameArticlesTheControllerAndClosing) {
    Intf<BaseViews::IViApplication> app(Rtl::New<BaseViews::TLegacyViApplication>());
    Intf<BaseRuntime::IPublisher> publisher = app->GetViPublisher();
    auto* manager = Rtl::New<BaseViews::TViPaneManager>(Form);
    manager->SetFrameControl(Form);
    auto* pane = Rtl::New<THookPane>(Form);
    // Subscribing to articles needs the application, whose publisher is the one used below, so it
    // is set before the steps begin.
    pane->SetViApplication(app.get());
    Intf<IEMRoot> a = Named("Run A");
    struct Step {
        const char* What;
        std::function<void()> Do;
        // The exact calls expected from this step alone, in order. An additional or repeated call
        // fails the step just as a missing one does.
        std::vector<std::string> Calls;
    };
    // Shared by the two steps in which the manager asks. It starts as true, so the false after the
    // second of them was set by the pane's refusal.
    bool canClose = true;
    int closeRequests = 0;
    pane->SetOnCloseRequested([&](BaseViews::IViPane*) { ++closeRequests; });
    Intf<BaseViews::IPaneRemoteController> controller(Rtl::New<TController>());
    const Step steps[] = {
        {"the object is set", [&] { pane->SetEMRoot(a.get()); }, {"Changing", "Changed"}},
        {"initialized once the object is set", [&] { pane->Initialize(); },
         {"Initialize", "Editable", "Rights", "TransferFrom"}},
        {"the edits go back", [&] { pane->TransferToObject(); }, {"TransferTo"}},
        {"into the frame", [&] { manager->AddPane(pane); }, {"AfterInsert"}},
        {"an article it subscribed to", [&] {
             ASSERT_TRUE(pane->SubscribeArticle("AUT_TEST", "ART_ONE"));
             // The result is the number of receivers: one for the subscribed article and none for
             // another article of the same author name.
             EXPECT_EQ(publisher->PublishSimple("AUT_TEST", "ART_ONE"), 1);
             EXPECT_EQ(publisher->PublishSimple("AUT_TEST", "ART_TWO"), 0);
         },
         {"Article ART_ONE"}},
        {"a controller drives it: read-only", [&] { pane->SetRemoteController(controller.get()); },
         {"Controller", "Editable", "ReadOnly", "Rights"}},
        {"the controller leaves", [&] { pane->SetRemoteController(nullptr); },
         {"NoController", "Editable", "Rights"}},
        {"the manager asks, the pane agrees", [&] { manager->CloseQuery(nullptr, canClose); },
         {"CloseQuery", "OkToClose"}},
        {"the manager asks, the pane refuses", [&] {
             pane->AllowClose = false;
             // A refusal is passed back through canClose. The manager's question does not raise
             // the close request event, unlike the pane's own Close command.
             manager->CloseQuery(nullptr, canClose);
             EXPECT_FALSE(canClose);
         },
         {"CloseQuery", "OkToClose"}},
        {"Close refused by the pane", [&] { pane->actClose->Execute(); }, {"OkToClose"}},
        {"Close agreed", [&] {
             pane->AllowClose = true;
             pane->actClose->Execute();
         },
         {"OkToClose"}},
        {"out of the frame", [&] { pane->SetPaneManager(nullptr); }, {"BeforeRemove"}},
    };
    for (const Step& step : steps) {
        // Cleared before each step, so the entries of the setup and of earlier steps do not count.
        pane->Calls.clear();
        step.Do();
        EXPECT_EQ(pane->Calls, step.Calls) << step.What;
    }
    // Of the four steps about closing, only the agreed Close command raises the event. It merely
    // asks to be closed: the pane is still in its frame for the next step.
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(pane->GetTitle(), "Run A");
    EXPECT_EQ(pane->lblTitle->Caption(), "Run A");
    EXPECT_EQ(pane->actClose->Caption, "Close");
    // A pane that went hears no more articles.
    pane->Free();
    // Publishing after the pane has been freed reaches nobody, so the pane ended its subscription
    // itself. Otherwise the publisher would still count a receiver.
    EXPECT_EQ(publisher->PublishSimple("AUT_TEST", "ART_ONE"), 0);
}

// Goes through the conditions for editing one by one. A single missing one is enough for
// read-only: the own write lock, the modify right on the object, the named user right, or being
// free of a controller.
TEST_F(BasePanesTest, APaneIsReadOnlyUnlessItHoldsTheWriteLockTheObjectMayBeEditedAndTheUserHoldsTheRight) {
    auto* pane = Rtl::New<THookPane>(Form);
    auto* object = Rtl::New<TLockedObject>();
    Intf<IEMRoot> root(object->AsEMRoot());
    pane->SetEMRoot(root.get());
    pane->Initialize();
    struct Case {
        BaseStore::TLockStateSet Locks;
        BaseStore::TAccessTypeSet Rights;
        std::string RightName;
        // What HasGUIRight answers. It matters only when RightName is not empty: the first case
        // has false here and can still be edited, while the third, with a name, cannot.
        bool Right;
        bool Controlled;
        bool ReadOnly;
    } cases[] = {
        {{BaseStore::lsActiveWrite}, AllAccessRights(), "", false, false, false},
        {{BaseStore::lsActiveWrite}, AllAccessRights(), "Experiment", true, false, false},
        {{BaseStore::lsActiveWrite}, AllAccessRights(), "Experiment", false, false, true},
        {{BaseStore::lsActiveRead}, AllAccessRights(), "", true, false, true},
        {{BaseStore::lsActiveWrite, BaseStore::lsOtherRead}, {BaseStore::atRead}, "", true, false, true},
        {{BaseStore::lsActiveWrite}, {BaseStore::atRead, BaseStore::atModify}, "", true, false, false},
        {{BaseStore::lsActiveWrite}, AllAccessRights(), "", true, true, true},
    };
    Intf<BaseViews::IPaneRemoteController> controller(Rtl::New<TController>());
    for (const Case& c : cases) {
        object->Locks = c.Locks;
        object->Rights = c.Rights;
        pane->RightName = c.RightName;
        pane->Right = c.Right;
        // Set in every pass, with null where no controller is wanted, so a controller from one
        // case cannot influence the next.
        pane->SetRemoteController(c.Controlled ? controller.get() : nullptr);
        pane->EvaluateAccessRights();
        EXPECT_EQ(pane->ReadOnly(), c.ReadOnly) << c.RightName << " " << c.Right << " " << c.Controlled;
    }
}

// ---- The model panes

TEST_F(BasePanesTest, ModelPanesTakeTheirObjectsNameAndTheTreePaneShowsItsObject) {
    auto* tree = Rtl::New<TExpTreePane>(Form);
    Intf<IEMRoot> a = Named("Plate A"), b = Named("Plate B");
    tree->SetEMRoot(a.get());
    tree->Initialize();
    ASSERT_EQ(tree->tvObjects->NodeCount(), 1);
    EXPECT_EQ(tree->tvObjects->Nodes().front()->Text(), "Plate A");
    // Setting another object replaces the node and does not add one, so the count is still one
    // afterwards.
    tree->SetEMRoot(b.get());
    EXPECT_EQ(tree->GetTitle(), "Plate B");
    ASSERT_EQ(tree->tvObjects->NodeCount(), 1);
    EXPECT_EQ(tree->tvObjects->Nodes().front()->Text(), "Plate B");
    auto* overview = Rtl::New<TOverviewPane>(Form);
    overview->SetEMRoot(a.get());
    // The title is already there although this pane was never initialized: it is set along with
    // the object and not during the transfer.
    EXPECT_EQ(overview->GetTitle(), "Plate A");
}

// A tree Root / a (a1, a2) / b / hidden under a navigator that leaves "hidden" out.
struct TNavTree {
    // The members are initialized in the order of their declaration, and each one uses those above
    // it, so the order of these lines must be kept.
    Intf<BaseViews::IViTree> Tree{Rtl::New<BaseViews::TViTree>()};
    Intf<BaseViews::IViTreeNode> Root = Tree->GetRoot();
    Intf<BaseViews::IViTreeNode> A = Root->Add("a");
    Intf<BaseViews::IViTreeNode> A1 = A->Add("a1");
    Intf<BaseViews::IViTreeNode> A2 = A->Add("a2");
    Intf<BaseViews::IViTreeNode> B = Root->Add("b");
    Intf<BaseViews::IViTreeNode> Hidden = Root->Add("hidden");
    Intf<BaseViews::IViTreeNavigator> Nav = Root->CreateNavigator();
    static bool Shown(BaseViews::IViTreeNavigator*, BaseViews::IViTreeNode* node) { return node->GetName() != "hidden"; }
    // The filter is bound to the navigator and not to the tree, so "hidden" stays in the tree and
    // is missing only from what this navigator passes on.
    TNavTree() { Nav->SetOnPassQuery(BaseViews::TViTreeQueryEvent::Bind<&TNavTree::Shown>()); }
    ~TNavTree() {
        // The navigator is released before the tree is finalized. The remaining node references go
        // afterwards, when the members are destroyed.
        Nav = nullptr;
        Tree->Finalize();
    }
};

std::vector<std::string> NodeTexts(UiKit::TTreeView* view) {
    std::vector<std::string> texts;
    // Writes one dash for each level, so a flat list also shows the nesting: a root has none, and
    // "--a1" is a node two levels below it.
    for (UiKit::TTreeNode* node : view->Nodes()) texts.push_back(std::string(node->Level(), '-') + node->Text());
    return texts;
}

TEST_F(BasePanesTest, TheTreePaneShowsItsNavigatorFollowsItsMovesAndMovesOrCopiesWhereAllowed) {
    TNavTree t;
    auto* pane = Rtl::New<TExpTreePane>(Form);
    // The temporary reference ends with this statement. The object lives on because the pane holds
    // a counted reference of its own.
    pane->SetEMRoot(Named("Plate A").get());
    pane->Initialize();
    pane->SetNavigator(t.Nav.get());
    using Names = std::vector<std::string>;
    EXPECT_EQ(NodeTexts(pane->tvObjects), (Names{"Root", "-a", "--a1", "--a2", "-b"})) << "the query leaves one out";
    // ItemOf leads from the model node to the line in the view. Together with the next steps this
    // checks both directions between the view's selection and the navigator.
    pane->SelectNode(pane->ItemOf(t.A2.get()));
    EXPECT_EQ(t.Nav->GetSelected(), t.A2) << "the pick moves the navigator";
    t.Nav->MoveTo(t.B.get());
    ASSERT_NE(pane->tvObjects->Selected(), nullptr);
    EXPECT_EQ(pane->tvObjects->Selected()->Text(), "b") << "the navigator's move selects the node";
    std::string reason;
    // Moving and copying are each off until allowed, and each has its own flag. The refusal leaves
    // the tree untouched and gives its reason.
    EXPECT_FALSE(pane->MoveNode(t.A1.get(), t.B.get(), reason));
    EXPECT_EQ(reason, "Moving is not allowed here.");
    EXPECT_FALSE(pane->CopyNode(t.A.get(), t.B.get(), reason));
    EXPECT_EQ(reason, "Copying is not allowed here.");
    pane->SetCanMove(true);
    pane->SetCanCopy(true);
    EXPECT_TRUE(pane->MoveNode(t.A1.get(), t.B.get(), reason)) << reason;
    // The moved node is appended under b and has gone from a, so the view has followed the change
    // in the tree.
    EXPECT_EQ(NodeTexts(pane->tvObjects), (Names{"Root", "-a", "--a2", "-b", "--a1"}));
    // a2 is a child of a, so the copy would be put inside the very branch being copied. Both flags
    // are on at this point, so the reason differs from the one given above.
    EXPECT_FALSE(pane->CopyNode(t.A.get(), t.A2.get(), reason)) << "not into its own subtree";
    EXPECT_EQ(reason, "A node cannot be copied into itself.");
    EXPECT_TRUE(pane->CopyNode(t.A.get(), t.B.get(), reason)) << reason;
    // The copy of a lands behind a1 under b. It has just a2 below it, because a1 was moved away
    // before the copy was made.
    EXPECT_EQ(NodeTexts(pane->tvObjects), (Names{"Root", "-a", "--a2", "-b", "--a1", "--a", "---a2"}));
    EXPECT_EQ(t.A->GetChildCount(), 1) << "the original keeps its children";
    Shoot(pane->Widget(), "ExpTreePane");
    // Also parts the pane from the navigator before t is destroyed at the end of the test. The
    // pane itself lives on until the form is freed in TearDown.
    pane->SetNavigator(nullptr);
    EXPECT_EQ(NodeTexts(pane->tvObjects), (Names{"Plate A"})) << "without a navigator, the object";
}

// Loading a folder adds its one entry while the folder's children are not yet marked loaded, and every entry added
// reports a change to the navigator: the fill must not start again under itself (it recursed without end).
int FolderLoads = 0;
void LoadOneEntry(BaseViews::IViTreeRoot*, const BaseViews::TViTreeMessage& msg) {
    Intf<BaseViews::IViTreeNode> node = Rtl::Supports<BaseViews::IViTreeNode>(msg.Node);
    // The handler is called for nodes in general, so it leaves out what is no tree node and what
    // is not the folder.
    if (!node || node->GetName() != "folder") return;
    // Counted before the entry is added, because adding is what could start another load. A nested
    // call would then show as a count above one.
    ++FolderLoads;
    // The entry is marked as loaded so that nobody asks for its children. The folder itself is not
    // marked here, which is the very state the test is about.
    node->Add("entry")->SetChildrenLoaded(true);
}

TEST_F(BasePanesTest, AFolderLoadedWhileTheTreeFillsIsLoadedOnceAndShownWithItsEntry) {
    Intf<BaseViews::IViTree> tree{Rtl::New<BaseViews::TViTree>()};
    tree->SetOnLoadChildren(BaseViews::TViTreeEvent::Bind<&LoadOneEntry>());
    Intf<BaseViews::IViTreeNode> root = tree->GetRoot();
    root->Add("folder");
    // Marks the root as complete so that loading applies to the folder alone.
    root->SetChildrenLoaded(true);
    Intf<BaseViews::IViTreeNavigator> nav = root->CreateNavigator();
    nav->SetAutoLoadChildren(true);
    // The counter is a global and keeps its value between tests or repeated runs, so it is reset
    // before the pane is filled.
    FolderLoads = 0;
    auto* pane = Rtl::New<TExpTreePane>(Form);
    // This call fills the tree and thereby loads the folder. The pane has neither an object nor an
    // Initialize call before it, so the navigator alone is enough.
    pane->SetNavigator(nav.get());
    EXPECT_EQ(FolderLoads, 1);
    EXPECT_EQ(NodeTexts(pane->tvObjects), (std::vector<std::string>{"Root", "-folder", "--entry"}));
    // The order matters on the way out as well: the pane lets go of the navigator, the navigator
    // is released, and the tree is finalized last.
    pane->SetNavigator(nullptr);
    nav = nullptr;
    tree->Finalize();
}

// Rows of names in memory.
class TNameRows : public ViewKit::TQblObjectSource {
    TN_CLASS(TNameRows, ViewKit::TQblObjectSource)
public:
    explicit TNameRows(Rtl::TComponent* owner = nullptr) : ViewKit::TQblObjectSource(owner) {
        // The names offered here are the ones DoGetValue is asked for. They are set before the
        // source is made active.
        SetPropertyNames({"Name", "Size"});
        SetActive(true);
    }
    std::vector<std::string> Rows{"alpha", "beta"};
    int GetRowCount() override { return static_cast<int>(Rows.size()); }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& p) override {
        // The row is used as an index without a check, so callers have to stay within GetRowCount.
        const std::string& name = Rows[static_cast<std::size_t>(row)];
        // "Name" is matched without regard to case, and every other property gives the length of
        // the name. For row 1 that is "beta" and 4.
        return Rtl::SameText(p, "Name") ? Rtl::Variant(name) : Rtl::Variant(static_cast<std::int32_t>(name.size()));
    }
};

// Notes every event of the frame in one list, so that the events that must not be raised are
// checked together with those that must.
TEST_F(BasePanesTest, TheListButtonFrameShowsItsColumnsAndHandsTheButtonsToItsEvents) {
    auto* frame = Rtl::New<TListButtonFrame>(Form);
    frame->SetParent(Form);
    frame->SetAlign(UiKit::alClient);
    auto* rows = Rtl::New<TNameRows>(Form);
    frame->SetObjectSource(rows);
    EXPECT_EQ(frame->AddColumn("Name", "colName"), 0);
    // AddColumn returns the position of the new column. The class given here chooses the kind of
    // column, and the cell still shows the plain value as text.
    EXPECT_EQ(frame->AddColumn("Size", "colSize", &ViewKit::TQbcDxTreeListSpinColumn::StaticClass()), 1);
    EXPECT_EQ(frame->ObjectSource(), rows);
    ASSERT_EQ(frame->tlItems->NodeCount(), 2);
    EXPECT_EQ(frame->tlItems->CellText(1, 0), "beta");
    EXPECT_EQ(frame->tlItems->CellText(1, 1), "4");
    std::vector<std::string> heard;
    frame->OnAdd = [&](TListButtonFrame*) { heard.push_back("add"); };
    frame->OnCopy = [&](TListButtonFrame*, int row) { heard.push_back("copy " + std::to_string(row)); };
    frame->OnDelete = [&](TListButtonFrame*, int row) { heard.push_back("delete " + std::to_string(row)); };
    frame->OnRowChange = [&](TListButtonFrame*, int row) { heard.push_back("row " + std::to_string(row)); };
    frame->SetCurrentRow(-1);
    // Filling the frame and clearing the row may already have raised row events. The list is
    // emptied here so that the comparison at the end starts from a known point.
    heard.clear();
    EXPECT_FALSE(frame->btnCopy->Enabled()) << "no row to copy";
    // Calling Copy directly with no current row raises no event, so the check lies in the method
    // too and not just in the disabled button.
    frame->Copy();
    frame->Add();
    // Making a row current raises "row 1", and it enables the buttons that need a row.
    frame->SetCurrentRow(1);
    EXPECT_TRUE(frame->btnDelete->Enabled());
    frame->btnCopy->Click();
    frame->Delete();
    frame->SetReadOnly(true);
    EXPECT_FALSE(frame->btnAdd->Enabled());
    EXPECT_FALSE(frame->btnDelete->Enabled());
    EXPECT_TRUE(frame->tlItems->CellReadOnly(0));
    // Row 1 is still current, so read-only mode alone keeps these two calls silent. The list below
    // therefore has a single "add" and a single "delete".
    frame->Add();
    frame->Delete();
    EXPECT_EQ(heard, (std::vector<std::string>{"add", "row 1", "copy 1", "delete 1"}));
    Shoot(frame->Widget(), "ListButtonFrame");
}

// ---- The macro choice and the about box

TEST_F(BasePanesTest, TheMacroChoiceClosesWithOkOnlyOverAChosenMacro) {
    Rtl::TOwned<TCreateExpFromMacro> dlg = Rtl::NewOwned<TCreateExpFromMacro>(nullptr);
    struct Case {
        std::vector<std::string> Macros;
        int Pick;           // -2: leave as offered
        bool PressOk;       // else Cancel
        int Result;
        std::string Chosen;
        std::string Reason; // shown while OK is disabled
    } cases[] = {
        {{}, -2, false, mrCancel, "", "No macro is available."},
        {{"Melt", "Quant"}, -2, true, mrOk, "Melt", ""},
        {{"Melt", "Quant"}, 1, true, mrOk, "Quant", ""},
        {{"Melt", "Quant"}, 1, false, mrCancel, "", ""},
        {{"Melt", "Quant"}, -1, false, mrCancel, "", "Choose a macro."},
    };
    for (const Case& c : cases) {
        // Offers the first macro as the choice, if there is one. This is why the second case,
        // which picks nothing, ends with "Melt".
        dlg->SetAvailableMacros(c.Macros);
        std::string reason;
        QTimer::singleShot(0, [&] {
            if (c.Pick != -2) dlg->lbMacros->SetItemIndex(c.Pick);
            // The reason text is updated during idle processing, so it is read only after that has
            // been run once by hand.
            UiKit::ProcessIdle();
            reason = dlg->ReasonText();
            if (c.PressOk)
                dlg->btnOK->Click();
            else {
                // OK is really pressed here. It must not succeed in the cases that expect a
                // reason, where nothing has been chosen.
                EXPECT_FALSE(dlg->ClickOK() && !c.Reason.empty());
                // Cancel is pressed only if the dialog is still running its modal loop after the
                // attempt above.
                if (dlg->IsModal()) dlg->btnCancel->Click();
            }
        });
        EXPECT_EQ(dlg->ShowModal(), c.Result);
        // A cancelled dialog reports no macro, even when one was picked: the fourth case picks
        // "Quant" and expects an empty text.
        EXPECT_EQ(dlg->SelectedMacro(), c.Chosen);
        EXPECT_EQ(reason, c.Reason);
    }
}

TEST_F(BasePanesTest, TheAboutDialogShowsItsBoxModallyUntilOk) {
    TKORALAboutDialog dialog;
    std::string program, version, buildVersion;
    bool cancelShown = true;
    QTimer::singleShot(0, [&] {
        // Execute creates the box itself and blocks until it is closed, so the callback gets at it
        // through this static access. It is null again once Execute has returned.
        TKORALAboutBox* box = TKORALAboutDialog::ShownBox();
        ASSERT_NE(box, nullptr);
        program = box->ProgramName();
        // Read before SetProgram replaces the texts, so it holds what the box shows by default.
        buildVersion = box->VersionText();
        cancelShown = box->btnCancel->Visible();
        box->SetProgram("Thermion 7", "7.1.2");
        version = box->VersionText();
        Shoot(box->Widget(), "about-box");
        box->btnOK->Click();
    });
    dialog.Execute();
    EXPECT_EQ(dialog.LastResult(), mrOk);
    // Without an application the build's texts.
    EXPECT_EQ(program, Sys::ProductName());
    EXPECT_EQ(buildVersion, "Version " + Sys::BuildVersion());
    EXPECT_EQ(version, "Version 7.1.2");
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(TKORALAboutDialog::ShownBox(), nullptr);
}

// ---- Chart settings panes

TEST_F(BasePanesTest, ChartSettingsPanesShowTheirSettingAndWriteEveryChangeIntoIt) {
    Intf<BaseModel::IChartLineProperty> line(Rtl::New<BaseViews::TChartLineProperty>());
    Intf<BaseModel::IChartPointProperty> points(Rtl::New<BaseViews::TChartPointProperty>());
    line->SetStyle(2);
    line->SetWidth(3);
    // The lowest byte of the colour is red, so 0x0000FF is shown as "Red", and choosing "Blue"
    // further down stores 0xFF0000.
    line->SetColor(0x0000FF);
    points->SetPointStyle(4);
    auto* linePane = Rtl::New<TChartLineSettingsPaneEx>(Form);
    linePane->SetParent(Form);
    auto* pointPane = Rtl::New<TChartPointSettingsPane>(Form);
    pointPane->SetParent(Form);
    pointPane->SetTop(150);
    int changes = 0;
    // Only the line pane is connected to the counter. Changes made in the point pane do not raise
    // it.
    linePane->OnSettingsChanged = [&](Rtl::TObject*) { ++changes; };
    // Nothing to edit: the controls are off.
    EXPECT_FALSE(linePane->cbStyle->Enabled());
    linePane->SetLineSettings(line.get());
    pointPane->SetPointSettings(points.get());
    EXPECT_EQ(linePane->LineSettings().get(), line.get());
    EXPECT_EQ(pointPane->PointSettings().get(), points.get());
    // Filling the controls from the setting must not count as an edit, or merely opening a pane
    // would report changes.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(linePane->cbStyle->Enabled());
    // The style number serves as an index into the list of names, so the order of the names has to
    // match the numbering of the model.
    EXPECT_EQ(linePane->cbStyle->Text(), LineStyleNames()[2]);
    EXPECT_EQ(linePane->seWidth->Value(), 3);
    EXPECT_EQ(linePane->cbColor->Text(), "Red");
    EXPECT_EQ(pointPane->cbPointStyle->Text(), PointStyleNames()[4]);
    // The model's texts of its style enumerations, solid to dash dot dot and rectangle to left triangle.
    ASSERT_EQ(LineStyleNames().size(), 5u);
    EXPECT_EQ(LineStyleNames().back(), "DashDotDot");
    ASSERT_EQ(PointStyleNames().size(), 11u);
    EXPECT_EQ(PointStyleNames()[9], "Nothing");
    // A line setting in the point pane: nothing to edit there but visibility.
    struct Change {
        std::function<void()> Do;
        // Asks the setting itself and not the control, so a change that stayed in the control
        // would be noticed.
        std::function<bool()> Took;
    } changesMade[] = {
        {[&] { linePane->cbStyle->SetItemIndex(4); }, [&] { return line->GetStyle() == 4; }},
        {[&] { linePane->seWidth->Spin(2); }, [&] { return line->GetWidth() == 5; }},
        {[&] { linePane->cbColor->SetItemIndex(linePane->cbColor->IndexOf("Blue")); },
         [&] { return line->GetColor() == 0xFF0000; }},
        {[&] { linePane->chkVisible->SetChecked(false); }, [&] { return !line->GetVisible(); }},
        {[&] { pointPane->cbPointStyle->SetItemIndex(1); }, [&] { return points->GetPointStyle() == 1; }},
    };
    for (const Change& c : changesMade) {
        c.Do();
        EXPECT_TRUE(c.Took());
    }
    // Five changes were made, but the last of them belongs to the point pane, which has no handler
    // here.
    EXPECT_EQ(changes, 4);
    // Leaving the width field unchanged changes nothing; a width typed in is taken when it is left.
    linePane->seWidth->OnExit(linePane->seWidth);
    EXPECT_EQ(changes, 4);
    // Setting the value in the field does not reach the line yet. Leaving the field, which the
    // next line stands for, takes it over and raises the event once.
    linePane->seWidth->SetValue(7);
    linePane->seWidth->OnExit(linePane->seWidth);
    EXPECT_EQ(line->GetWidth(), 7);
    EXPECT_EQ(changes, 5);
    // Puts the counter back to a known value, so that the check after refreshDisplay shows that
    // refreshing raises no event.
    changes = 4;
    // A colour not offered shows as "Custom".
    line->SetColor(0x123456);
    // The colour was set directly on the property, so the pane has to be told to read it again.
    linePane->refreshDisplay();
    EXPECT_EQ(linePane->cbColor->Text(), "Custom");
    EXPECT_EQ(changes, 4);
    Form->Widget()->resize(300, 300);
    Shoot(Form->Widget(), "chart-settings-panes");

    // The preference page hands its property to its pane and enables it while editing is allowed.
    auto* page = Rtl::New<TChartBaseCUIPrefEditor>(Form);
    auto* hosted = Rtl::New<TChartLineSettingsPane>(page);
    // Taking the pane over disables it, and it stays so until the page allows editing, even once a
    // property has been given.
    page->SetSettingsPane(hosted);
    EXPECT_FALSE(hosted->Enabled());
    page->SetEditProperty(Rtl::Supports<BaseStore::IAppProperty>(line).get());
    EXPECT_EQ(hosted->SettingsBeingEdited().get(), Rtl::Supports<BaseStore::IAppProperty>(line).get());
    // The hosted pane shows style 4, which the first pane wrote earlier: both panes work on the
    // same line object and not on copies.
    EXPECT_EQ(hosted->cbStyle->Text(), LineStyleNames()[4]);
    page->SetAllowEditing(true);
    EXPECT_TRUE(hosted->Enabled());
}

// ---- Property editors and the plate

class TTextProperty : public Rtl::TInterfacedObject, public BaseModel::IProperty {
    TN_CLASS(TTextProperty, Rtl::TInterfacedObject, BaseModel::IProperty)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::string Value;
    std::string Refuse; // a text the property does not take
    bool ReadOnly = false;
    Intf<BaseModel::IPropertyType> Type;
    Intf<BaseModel::IPropertyType> GetPropertyType() override { return Type; }
    void SetPropertyType(BaseModel::IPropertyType* t) override { Type = t; }
    std::string GetPropertyTypeName() override { return "Name"; }
    std::string GetAsString() override { return Value; }
    // Takes any text without a check. An editor therefore has to ask IsValidString first, and a
    // text that slips through would show up in Value.
    void SetAsString(const std::string& text) override { Value = text; }
    bool IsValidString(const std::string& text, std::string& message) override {
        // An empty Refuse means that nothing is refused. Without the second condition an empty
        // text would be turned down by default.
        if (text != Refuse || Refuse.empty()) return true;
        message = "Not " + text;
        return false;
    }
    void ValidateString(const std::string&) override {}
    bool GetReadOnly() override { return ReadOnly; }
    bool IsEquivalentString(const std::string& text) override { return text == Value; }
};

// Two properties are edited as one by a text editor and by a drop-down. A new value has to be
// accepted by both properties before it is written to either.
TEST_F(BasePanesTest, PropertyEditorsShowTheCommonValueAndWriteAllOrNothing) {
    auto* p1 = Rtl::New<TTextProperty>();
    auto* p2 = Rtl::New<TTextProperty>();
    Intf<BaseModel::IProperty> k1(p1), k2(p2);
    p1->Value = "A";
    p2->Value = "A";
    auto* text = Rtl::New<TPropEditorText>(Form);
    text->SetCaption("Name");
    text->AddProperty(k1.get());
    text->AddProperty(k2.get());
    auto* drop = Rtl::New<TPropEditorDropDown>(Form);
    drop->SetItems({"A", "B", "C"});
    drop->AddProperty(k1.get());
    drop->AddProperty(k2.get());
    EXPECT_EQ(text->GetCaption(), "Name");
    EXPECT_EQ(text->edtValue->Text(), "A");
    EXPECT_EQ(drop->cbValue->Text(), "A");
    struct Case {
        // Carries out the edit and tells whether it was written. For the drop-down this is read
        // from the first property, as picking an item returns nothing.
        std::function<bool()> Do; // whether the editor wrote
        bool Written;
        std::string V1, V2;
    } cases[] = {
        {[&] { text->edtValue->SetText("B"); return text->ApplyText(); }, true, "B", "B"},
        // One refuses: none changes and the edit shows the values again.
        {[&] {
             // Only the second property refuses, while the first would take the text. The first
             // one staying at "B" shows that all are asked before any is written.
             p2->Refuse = "C";
             text->edtValue->SetText("C");
             const bool written = text->ApplyText();
             EXPECT_EQ(text->edtValue->Text(), "B");
             return written;
         },
         false, "B", "B"},
        {[&] {
             // A drop-down writes as soon as an item is picked, without ApplyText. As "C" is
             // refused, it goes back to "B" within the same call.
             drop->cbValue->SetItemIndex(2);
             EXPECT_EQ(drop->cbValue->Text(), "B");
             return p1->Value == "C";
         },
         false, "B", "B"},
        {[&] {
             p2->Refuse.clear();
             drop->cbValue->SetItemIndex(0);
             return p1->Value == "A";
         },
         true, "A", "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Do(), c.Written);
        EXPECT_EQ(p1->Value, c.V1);
        EXPECT_EQ(p2->Value, c.V2);
    }
    // The text comes from the property's own message. It is still the one from the second case,
    // because the later cases went through the drop-down.
    EXPECT_EQ(text->LastError(), "Not C");
    // Differing values show none.
    p2->Value = "Z";
    // The property was changed behind the editors' backs, so they have to read it again. With "A"
    // and "Z" there is no common value, and -1 is the drop-down's way of showing that.
    text->RefreshControl();
    drop->RefreshControl();
    EXPECT_EQ(text->edtValue->Text(), "");
    EXPECT_EQ(drop->cbValue->ItemIndex(), -1);
    // Read-only editors write nothing.
    text->SetReadOnly(true);
    text->edtValue->SetText("Q");
    // The text in the edit differs from the value and would be valid, so being read-only is what
    // keeps it from being written.
    EXPECT_FALSE(text->ApplyText());
    EXPECT_EQ(p1->Value, "A");
}

TEST_F(BasePanesTest, TheNumberEditorsRefuseTextsThatAreNoNumbersBeforeAnyPropertyIsAsked) {
    auto* p = Rtl::New<TTextProperty>();
    Intf<BaseModel::IProperty> keep(p);
    // Refuse is left empty, so the property takes any text. Each refusal below therefore comes
    // from the editor itself.
    p->Value = "1";
    auto* real = Rtl::New<TPropEditorFloat>(Form);
    auto* whole = Rtl::New<TPropEditorInteger>(Form);
    for (TPropEditorText* editor : {static_cast<TPropEditorText*>(real), static_cast<TPropEditorText*>(whole)})
        editor->AddProperty(keep.get());
    struct Case {
        TPropEditorText* Editor;
        const char* Text;
        bool Written;
        const char* Error;
    } cases[] = {
        {real, "2.5", true, ""},
        {real, " 1e3 ", true, ""},
        {real, "-0.25", true, ""},
        {real, "abc", false, "\"abc\" is not a valid number."},
        {real, "1.5x", false, "\"1.5x\" is not a valid number."},
        {real, "inf", false, "\"inf\" is not a valid number."},
        {real, "", false, "\"\" is not a valid number."},
        {whole, "42", true, ""},
        {whole, "-3", true, ""},
        {whole, "4.5", false, "\"4.5\" is not a valid whole number."},
        {whole, "x", false, "\"x\" is not a valid whole number."},
        {whole, "99999999999", false, "\"99999999999\" is not a valid whole number."},
    };
    for (const Case& c : cases) {
        // The value left by the last accepted case. After "-0.25" was written, for example, the
        // following refusals all have to leave "-0.25" in place.
        const std::string before = p->Value;
        c.Editor->edtValue->SetText(c.Text);
        EXPECT_EQ(c.Editor->ApplyText(), c.Written) << c.Text;
        // An accepted text is stored exactly as typed: " 1e3 " keeps its blanks and is not
        // rewritten as 1000.
        EXPECT_EQ(p->Value, c.Written ? std::string(c.Text) : before) << c.Text;
        if (!c.Written) {
            // The message quotes the text as it was entered, and an empty text gives a pair of
            // quotes with nothing between them. Whole numbers have their own wording, which is
            // also used for a number that is too large.
            EXPECT_EQ(c.Editor->LastError(), c.Error);
            EXPECT_EQ(c.Editor->edtValue->Text(), before) << "the edit shows the value again";
        }
    }
}

// The pen styles as an enumeration property type.
class TPenStyleType : public BaseModel::TEnumSamplePropertyType {
    TN_CLASS(TPenStyleType, BaseModel::TEnumSamplePropertyType)
public:
    // Only the enumeration has to be named here. The base class draws the texts of the values from
    // this type information.
    Rtl::PTypeInfo GetEnumTypeInfo() override { return BaseModel::PenStyleTypeInfo(); }
};

// The editor needs no list from its user: it has no items until a property is added and then takes
// them from the type of that property.
TEST_F(BasePanesTest, TheEnumerationEditorOffersTheTypesValues) {
    Intf<BaseModel::IPropertyType> type(static_cast<BaseModel::ISamplePropertyType*>(Rtl::New<TPenStyleType>()));
    auto* p = Rtl::New<TTextProperty>();
    Intf<BaseModel::IProperty> keep(p);
    p->Type = type;
    p->Value = "Dot";
    auto* editor = Rtl::New<TPropEditorEnum>(Form);
    EXPECT_TRUE(editor->GetItems().empty());
    editor->AddProperty(keep.get());
    Rtl::TOwned<Rtl::TStringList> expected = Rtl::NewOwned<Rtl::TStringList>();
    // The expected texts are asked from the type as well, so the test does not need changing when
    // the enumeration gains a value.
    Rtl::Supports<BaseModel::IEnumPropertyType>(type)->DescriptionsToStrings(expected.get());
    // Ends the test if the counts differ, so that the loop below stays within both lists.
    ASSERT_EQ(editor->cbValue->Count(), expected->Count());
    for (int i = 0; i < expected->Count(); ++i) EXPECT_EQ(editor->cbValue->Items(i), expected->Get(i));
    EXPECT_EQ(editor->cbValue->Text(), "Dot");
    editor->cbValue->SetItemIndex(editor->cbValue->IndexOf("Dash"));
    EXPECT_EQ(p->Value, "Dash");
}

class TPlate : public Rtl::TInterfacedObject, public BaseModel::IEMContainer {
    TN_CLASS(TPlate, Rtl::TInterfacedObject, BaseModel::IEMContainer)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Only the count and the position names matter to the test. The remaining methods give fixed
    // answers to complete the interface.
    explicit TPlate(int count = 0) : Count(count) {}
    int Count;
    std::string CalcPosAsStr(std::int32_t p) override { return "P" + std::to_string(p); }
    std::int32_t CalcPosFromStr(const std::string&) override { return 0; }
    bool ValidPosFromStr(const std::string&, std::string&) override { return true; }
    std::int32_t Order(std::int32_t p, std::int32_t) override { return p; }
    std::int32_t GetSampleCount() override { return Count; }
};

// The plate has nothing but a sample count to go by. In each case the rows times the columns give
// the count, and a count such as 17 that has no such split becomes a single row.
TEST_F(BasePanesTest, ThePlateTakesItsRowsAndColumnsFromTheSampleCount) {
    auto* plate = Rtl::New<TMTPSampleContainer>(Form);
    struct Case {
        int Count, Rows, Cols;
    } cases[] = {{96, 8, 12}, {384, 16, 24}, {48, 6, 8}, {24, 4, 6}, {32, 4, 8}, {17, 1, 17}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        Intf<BaseModel::IEMContainer> container(Rtl::New<TPlate>(c.Count));
        plate->SetContainer(container.get());
        EXPECT_EQ(plate->GetRowCount(), c.Rows) << c.Count;
        EXPECT_EQ(plate->GetColCount(), c.Cols) << c.Count;
        // The last cell holds the last sample, counted row by row: with 96 samples, row 7 and
        // column 11 give 7 * 12 + 11 = 95. With no samples both sides are -1.
        EXPECT_EQ(plate->PositionAt(c.Rows - 1, c.Cols - 1), c.Count - 1);
        // A row just past the end gives -1 and not a position beyond the count, so callers can
        // test for a negative value.
        EXPECT_EQ(plate->PositionAt(c.Rows, 0), -1);
    }
    plate->SetContainer(nullptr);
    EXPECT_EQ(plate->GetRowCount(), 0);
    Intf<BaseModel::IEMContainer> container(Rtl::New<TPlate>(96));
    plate->SetContainer(container.get());
    std::vector<int> told;
    plate->OnSampleSelectedChanged = [&](Rtl::TObject*, int position, bool) { told.push_back(position); };
    // The event is raised for a real change only. Selecting 13 again is silent, and so is 96,
    // because the positions of this plate run from 0 to 95.
    plate->ChangeSampleSelected(13, true);
    plate->ChangeSampleSelected(13, true);
    plate->ChangeSampleSelected(96, true);
    EXPECT_EQ(told, std::vector<int>{13});
    EXPECT_TRUE(plate->IsSelected(13));
    // Row 1 and column 1 give 1 * 12 + 1 = 13. The container supplies the name for that position,
    // so the plate does not make up names itself.
    EXPECT_EQ(plate->PositionName(plate->PositionAt(1, 1)), "P13");
}

} // namespace BasePanesTests
