// The base panes on Qt's offscreen platform: the pane chain's order of calls around a model object, locks and
// rights, application-property paths and the component visitor; the list pane with its overview, child panes,
// add, remove and rename with their refusals; the modal dialog base in its real modal loop.

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "app/basepanes/fBasePane.h"
#include "app/basepanes/fExpChildListPane.h"

#include "foundation/base/objects/QblForms.h"
#include "model/impDUDuvModel.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"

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
    TN_CLASS(TRecordingPane, TTemplateAwarePane)
public:
    using TTemplateAwarePane::TTemplateAwarePane;
    std::vector<std::string> Calls;
    std::string Root() {
        auto named = Rtl::Supports<BaseStore::IEMNamedObject>(GetEMRoot());
        return named ? named->GetName() : "-";
    }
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
    BaseStore::TLockStateSet Locks;
    BaseStore::TAccessTypeSet Rights = AllAccessRights();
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
    static inline int Made = 0;
    void AfterConstruction() override {
        TTemplateAwarePane::AfterConstruction();
        ++Made;
    }
};
const BaseViews::TPaneClassRegistrar RegisterItemPane(UiKit::ComponentClass<TItemPane>(), "TEMNamedObject",
                                                       "Item pane");

// A form host that notes the messages it is asked to show.
class TNotingHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    TNotingHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message,
                                                      BaseRuntime::QblForms::TMsgDlgType type,
                                                      BaseRuntime::QblForms::TMsgDlgButtons buttons, int x, int y,
                                                      bool* dontAskAgain) override {
        Messages.push_back(message);
        return THeadlessFormHost::MessageDialog(message, type, buttons, x, y, dontAskAgain);
    }
};

void Shoot(QWidget* widget, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "basepanes";
    std::filesystem::create_directories(shots);
    widget->grab().save(QString::fromStdString((shots / (name + ".png")).string()));
}

Intf<IEMRoot> Named(const std::string& name) {
    auto* o = Rtl::New<BaseModel::TEMNamedObject>();
    o->SetName(name);
    return Intf<IEMRoot>(o->AsEMRoot());
}

class BasePanesTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    pane->Initialize();
    EXPECT_EQ(pane->Calls, (std::vector<std::string>{"Rights", "Transfer A"}));
    pane->Calls.clear();
    pane->SetEMRoot(b.get());
    EXPECT_EQ(pane->Calls,
              (std::vector<std::string>{"Changing(B) root A", "Changed(B) root B", "Rights", "Transfer B"}));
    pane->Calls.clear();
    pane->SetEMRoot(b.get());
    EXPECT_TRUE(pane->Calls.empty());
    // Through the shell's interface as the experiment pane manager sets it.
    static_cast<BaseViews::IExpChildPane*>(pane)->SetModelObject(a.get());
    EXPECT_EQ(pane->Calls.front(), "Changing(A) root B");
    EXPECT_EQ(static_cast<BaseViews::IExpChildPane*>(pane)->GetModelObject().get(), a.get());
    // Freeing the pane lets go of the object (the pane's reference is the only one left besides ours).
    const std::int32_t before = a->GetRefCount();
    pane->Free();
    EXPECT_EQ(a->GetRefCount(), before - 1);
}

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
        pane->EvaluateAccessRights();
        EXPECT_EQ(pane->CanModifyObject(), c.Modify);
        EXPECT_EQ(pane->AllowApplyTemplate(), c.Apply);
        EXPECT_EQ(pane->actApplyTemplate->Enabled, c.Apply);
        EXPECT_TRUE(pane->AllowSaveTemplate());
    }
    // The subject named for the pane stands for the object.
    auto* subject = Rtl::New<TLockedObject>();
    Intf<IEMRoot> keep(subject->AsEMRoot());
    subject->Locks = {BaseStore::lsOtherExclusive};
    pane->SetObjectRightsSubject(keep.get());
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->LockState().Contains(BaseStore::lsActiveWrite));
    // A template pane switches into template mode and offers no template commands.
    std::string message = "x";
    EXPECT_TRUE(pane->SwitchToTemplateMode(message));
    EXPECT_TRUE(message.empty());
    EXPECT_FALSE(pane->AllowSaveTemplate());
    EXPECT_FALSE(pane->pnlBottom->Visible());
    // Without an application object there is no user to restrict.
    EXPECT_TRUE(pane->HasGUIRight(BaseStore::atModify, "Analysis"));
}

TEST_F(BasePanesTest, PropertyPathsFollowTheNestingOfPanesAndTheVisitorStops) {
    auto* outer = Rtl::New<TTemplateAwarePane>(Form);
    outer->SetParent(Form);
    auto* inner = Rtl::New<TRecordingPane>(outer);
    inner->SetParent(outer->pnlBody);
    auto* loose = Rtl::New<TRecordingPane>(outer);
    EXPECT_EQ(outer->GetAppPropertyPath(), "/Panes/TemplateAwarePane");
    EXPECT_EQ(inner->ParentAppPropertyPath(), "/Panes/TemplateAwarePane");
    EXPECT_EQ(inner->GetAppPropertyPath(), "/Panes/TemplateAwarePane/RecordingPane");
    // A pane owned by another but not placed in it yet finds it by its owner.
    EXPECT_EQ(loose->GetAppPropertyPath(), "/Panes/TemplateAwarePane/RecordingPane");
    int visited = 0;
    bool sawInnerBody = false;
    outer->VisitComponents([&](Rtl::TComponent* c, bool&) {
        ++visited;
        if (c == inner->pnlBody) sawInnerBody = true;
    });
    EXPECT_TRUE(sawInnerBody);
    int untilStop = 0;
    outer->VisitComponents([&](Rtl::TComponent* c, bool& stop) {
        ++untilStop;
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
        Registration = std::make_unique<BaseRuntime::QblForms::TFormHostRegistration>(&Host);
        List = Intf<IEMRoot>(Rtl::New<BaseModel::TEMList>()->AsEMRoot());
        Pane = Rtl::New<TExpChildListPane>(Form);
        Pane->SetParent(Form);
        Pane->UiKit::TControl::SetAlign(UiKit::alClient);
        Pane->SetEMRoot(List.get());
        Pane->Initialize();
    }
    void TearDown() override {
        BasePanesTest::TearDown();
        Registration.reset();
    }
    Intf<BaseStore::IEMList> ModelList() { return Rtl::Supports<BaseStore::IEMList>(List); }
    void aclUpdate() { Pane->aclItems->UpdateActions(); }
    TNotingHost Host;
    std::unique_ptr<BaseRuntime::QblForms::TFormHostRegistration> Registration;
    Intf<IEMRoot> List;
    TExpChildListPane* Pane = nullptr;
};

TEST_F(TListPaneFixture, ItemsAreAddedShownRenamedAndRemovedWithTheirPanes) {
    EXPECT_EQ(Pane->cbItems->ItemTexts(), (std::vector<std::string>{"(Overview)"}));
    EXPECT_TRUE(Pane->GetOverviewFrame()->Visible());
    EXPECT_EQ(Pane->GetListOverview()->GetList().get(), ModelList().get());
    // The overview's add event adds through the pane.
    const int made = TItemPane::Made;
    Intf<IEMRoot> a = Named("Alpha");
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
    EXPECT_FALSE(Pane->GetActiveItem());
    EXPECT_TRUE(Pane->GetOverviewFrame()->Visible());
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 2);
    Shoot(Form->Widget(), "list-pane-overview");
    // Renaming: an empty name is refused with its reason.
    Pane->ShowItem(a.get());
    EXPECT_FALSE(Pane->RenameItem(a.get(), "  "));
    EXPECT_EQ(Pane->LastRefusal(), "A name must be given.");
    EXPECT_TRUE(Pane->RenameItem(a.get(), "Gamma"));
    EXPECT_EQ(Pane->cbItems->Items(1), "Gamma");
    // Removing takes it from the list and drops its pane.
    Pane->RemoveItem(a.get());
    EXPECT_EQ(ModelList()->GetCount(), 1);
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 1);
    EXPECT_EQ(Pane->cbItems->ItemTexts(), (std::vector<std::string>{"(Overview)", "Beta"}));
    // An item removed from the model list elsewhere loses its pane as well.
    ModelList()->Remove(b.get());
    EXPECT_EQ(Pane->GetPaneManager()->GetPaneCount(), 0);
}

TEST_F(TListPaneFixture, TheCommandsRenameInTheirDialogAndRemoveOnlyWhenTheUserAgrees) {
    Intf<IEMRoot> a = Named("Alpha"), b = Named("Beta");
    ModelList()->Add(a.get());
    ModelList()->Add(b.get());
    Pane->ShowItem(a.get());
    aclUpdate();
    EXPECT_TRUE(Pane->actRenameItem->Enabled);
    std::string reason;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<TItemNameDlg*>(UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->ItemName(), "Alpha");
        dlg->SetItemName("");
        reason = dlg->ReasonText();
        dlg->SetItemName("Delta");
        dlg->ClickOK();
    });
    EXPECT_TRUE(Pane->actRenameItem->Execute());
    EXPECT_EQ(reason, "A name must be given.");
    EXPECT_EQ(Pane->cbItems->Items(1), "Delta");
    // The question is answered "No" by a host without a person: nothing is removed.
    EXPECT_TRUE(Pane->actRemoveItem->Execute());
    EXPECT_EQ(ModelList()->GetCount(), 2);
    // On the overview nothing can be removed or renamed.
    Pane->ShowOverview();
    aclUpdate();
    EXPECT_FALSE(Pane->actRemoveItem->Enabled);
    EXPECT_FALSE(Pane->actRenameItem->Enabled);
    EXPECT_FALSE(Pane->btnRenameItem->Enabled());
}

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
        bool allowed = TExpChildListPane::CanAddItem(reason);
        if (Refuse) {
            AddReasonLine(reason, "First line.");
            AddReasonLine(reason, "Second line.");
            allowed = false;
        }
        return allowed;
    }
};

TEST_F(TListPaneFixture, ARefusedAddShowsItsReasonsAndAddsNothing) {
    auto* refusing = Rtl::New<TRefusingListPane>(Form);
    refusing->SetEMRoot(List.get());
    refusing->Initialize();
    EXPECT_EQ(refusing->GetListOverview()->GetNoAddReason(), "First line.\r\nSecond line.");
    EXPECT_FALSE(refusing->actAddItem->Enabled);
    Intf<IEMRoot> a = Named("A");
    EXPECT_FALSE(refusing->AddItem(a.get()));
    EXPECT_EQ(ModelList()->GetCount(), 0);
    ASSERT_FALSE(Host.Messages.empty());
    EXPECT_EQ(Host.Messages.back(), "First line.\nSecond line.");
    refusing->Refuse = false;
    refusing->EvaluateAccessRights();
    EXPECT_TRUE(refusing->actAddItem->Enabled);
    EXPECT_TRUE(refusing->AddItem(a.get()));
    // A list that the user may not change refuses too.
    auto* locked = Rtl::New<TLockedObject>();
    Intf<IEMRoot> owner(locked->AsEMRoot());
    locked->Locks = {BaseStore::lsOtherWrite};
    refusing->SetObjectRightsSubject(owner.get());
    refusing->EvaluateAccessRights();
    std::string reason;
    refusing->Refuse = false;
    EXPECT_FALSE(refusing->CanAddItem(reason));
    EXPECT_EQ(reason, "You may not change this list.");
}

// ---- The modal dialog

class TGateDlg : public TBaseModalDlg {
    TN_CLASS(TGateDlg, TBaseModalDlg)
public:
    using TBaseModalDlg::TBaseModalDlg;
    bool Open = false;
    bool Apply = false;
    int Applied = 0;
    bool CanClickOK(std::string& reason) override {
        reason = Open ? "" : "The gate is shut.\r\nOpen it first.";
        return Open;
    }
    bool DoApplyChanges() override {
        ++Applied;
        return Apply;
    }
};

TEST_F(BasePanesTest, OkFollowsCanClickOkAndClosesOnlyWhenTheChangesApply) {
    Rtl::TOwned<TGateDlg> dlg = Rtl::NewOwned<TGateDlg>(nullptr);
    bool wasModal = false, disabledFirst = false;
    std::string reasonShown;
    QTimer::singleShot(0, [&] {
        wasModal = dlg->IsModal() && QApplication::activeModalWidget() == dlg->Widget();
        disabledFirst = !dlg->OKEnabled();
        reasonShown = dlg->ReasonText();
        // Pressing a disabled OK does nothing.
        EXPECT_FALSE(dlg->ClickOK());
        EXPECT_EQ(dlg->Applied, 0);
        Shoot(dlg->Widget(), "modal-dialog-refusing");
        dlg->Open = true;
        UiKit::ProcessIdle();
        EXPECT_TRUE(dlg->OKEnabled());
        EXPECT_EQ(dlg->ReasonText(), "");
        // Changes that do not apply keep the dialog open.
        EXPECT_FALSE(dlg->ClickOK());
        EXPECT_EQ(dlg->Applied, 1);
        EXPECT_TRUE(dlg->Widget()->isVisible());
        dlg->Apply = true;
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
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    QTimer::singleShot(0, [&] { dlg->Widget()->close(); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(dlg->Applied, 2);
}

TEST_F(BasePanesTest, TheRenameDialogAsksTheListPaneAboutTheName) {
    Rtl::TOwned<TItemNameDlg> dlg = Rtl::NewOwned<TItemNameDlg>(nullptr);
    dlg->Check = [](const std::string& name, std::string& reason) {
        reason = name == "taken" ? "There is another item with the name taken." : "";
        return reason.empty() && !name.empty();
    };
    dlg->SetItemName("taken");
    EXPECT_FALSE(dlg->OKEnabled());
    EXPECT_EQ(dlg->ReasonText(), "There is another item with the name taken.");
    QTimer::singleShot(0, [&] {
        dlg->SetItemName("free");
        dlg->ClickOK();
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->ItemName(), "free");
}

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
