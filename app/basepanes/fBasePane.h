#pragma once
// The chain of panes every editor of the main window derives from:
//   TViPane > TBasePane > TExpChildPane > TBaseExpModelPane > TBaseTemplateAwarePane > TTemplateAwarePane.
// TBasePane gives the frame its title line and body and the path of its application properties; TExpChildPane
// binds the pane to one model object (announcing the change before and after it happens); TBaseExpModelPane
// adds the lock state, the object rights and the user's GUI rights; the template-aware panes add the template
// commands of the bottom tool bar and the rules for applying and saving templates.

#include "model/intDUDuvModel.h"
#include "persistence/intZDPersistence.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/uPaneFactory.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace UiKit {
class TLabel;
class TPanel;
class TButton;
class TPopupMenu;
} // namespace UiKit

namespace BasePanes {

using BaseStore::TAccessTypeSet;
using BaseStore::TLockStateSet;

// Every right a pane may hold on its object.
TAccessTypeSet AllAccessRights();

// The root of the application-property paths of panes that sit in no other pane.
inline constexpr const char* PaneAppPropertyRoot = "/Panes";

// ---- TBasePane: title line, body, application-property path

class TBasePane : public BaseViews::TViPane {
    TN_CLASS(TBasePane, BaseViews::TViPane)
public:
    explicit TBasePane(Rtl::TComponent* owner = nullptr);

    // Virtuals, in the order of their slots.
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;
    bool SwitchToTemplateMode(std::string& message) override;
    void Initialize() override;
    // Re-reads the rights of the pane on its object; the base pane has no object and keeps every right.
    virtual void EvaluateAccessRights();
    // The locks on the pane's object; the base pane holds the write lock of its (absent) object.
    virtual TLockStateSet GetLockState();
    // The path under which the pane keeps its application properties: the parent pane's path, "/" and the
    // pane's class name.
    virtual std::string MakeAppPropertyPath();

    // The path made once (by MakeAppPropertyPath) and kept.
    std::string GetAppPropertyPath();
    // The path of the nearest pane this one sits in (by parent controls, else by owner), else the root.
    std::string ParentAppPropertyPath();
    // Every component the pane owns, and those owned by them, depth first, until the visitor stops.
    void VisitComponents(const std::function<void(Rtl::TComponent* component, bool& stop)>& visitor);
    // The rights granted on the pane's object (kept by the last EvaluateAccessRights).
    TAccessTypeSet GetObjectRights() const { return FObjectRights; }
    bool Initialized() const { return FInitialized; }
    // The application object: the one the pane was handed (as its application), else the service's.
    Rtl::Intf<BaseViews::IEMApplication> GetExpApp();
    // How many times the pane was put into a frame and taken out of one.
    int InsertCount() const { return FInsertCount; }

    // The pane manager asks whether the pane may go: inherited, then OkToClose (a pane that refuses keeps the
    // window open).
    void CloseQuery(Rtl::TObject* sender, bool& canClose) override;
    // Articles of the application's publisher the pane hears: ArticleHandler gets them until the pane goes
    // (or Unsubscribe). False without an application publisher to subscribe at.
    bool SubscribeArticle(const std::string& author, const std::string& articleName);
    void UnsubscribeArticles();
    // An article the pane subscribed to arrived.
    virtual void ArticleHandler(BaseRuntime::IPubArticle* article) {}
    void BeforeDestruction() override;

    UiKit::TPanel* pnlTitle = nullptr;
    UiKit::TLabel* lblTitle = nullptr;
    UiKit::TPanel* pnlBody = nullptr;
    // The pane's own commands: "Close" asks the pane (OkToClose) and then its host (OnCloseRequested).
    UiKit::TActionList* aclBase = nullptr;
    UiKit::TAction* actClose = nullptr;

protected:
    void DoTitleChange() override;
    TAccessTypeSet FObjectRights;

private:
    void HandleArticle(BaseRuntime::IPubArticle* article) { ArticleHandler(article); }
    bool FInitialized = false;
    int FInsertCount = 0;
    std::string FAppPropertyPath;
    Rtl::Intf<BaseRuntime::IPublisher> FPublisher;
    std::vector<std::pair<std::string, std::string>> FArticles;
};

// ---- TExpChildPane: one model object

class TExpChildPane : public TBasePane, public BaseViews::IExpChildPane, public BaseModel::IExpDataAware {
    TN_CLASS(TExpChildPane, TBasePane, BaseViews::IExpChildPane, BaseViews::IBaseExpModelPane, BaseModel::IExpDataAware)
    TN_FORWARD_IINTERFACE(TBasePane)
public:
    explicit TExpChildPane(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    // Virtuals, in the order of their slots.
    // Loads the display from the model object.
    virtual void DoTransferFromObject() {}
    // The pane's object is the new one (GetEMRoot answers it).
    virtual void EMRootChanged(BaseStore::IEMRoot* object) {}
    // The pane's object is about to become the new one (GetEMRoot still answers the old one).
    virtual void EMRootChanging(BaseStore::IEMRoot* newObject) {}
    // Writes the pane's edits into the model object.
    virtual void DoTransferToObject() {}

    Rtl::Intf<BaseStore::IEMRoot> GetEMRoot() const { return FEMRoot; }
    void SetEMRoot(BaseStore::IEMRoot* value);
    // The object whose lock and rights stand for the pane's object (the experiment of an analysis pane); without
    // one, the model object or the nearest of its owners that is stored.
    void SetObjectRightsSubject(Rtl::IInterface* value) { FRightsSubject = value; }
    Rtl::Intf<Rtl::IInterface> GetObjectRightsSubject() const { return FRightsSubject; }
    Rtl::Intf<BaseStore::IEMPersistent> RightsPersistent();
    // The experiment data the pane works on: the one handed to it, else the model object or the nearest of its
    // owners that is experiment data.
    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData();
    bool Transferring() const { return FTransferring; }

    // IExpDataAware
    void SetExpData(BaseModel::IExperimentDataSource* data) override;

    // IBaseExpModelPane
    void EvaluateAccessRights() override { TBasePane::EvaluateAccessRights(); }
    void RefreshPane() override { TransferFromObject(); }
    // DoTransferFromObject, once at a time.
    void TransferFromObject() override;
    void TransferToObject() override { DoTransferToObject(); }
    bool PaneCloseQuery() override { return OkToClose(); }
    void PaneRemoteControllerChanged(Rtl::IInterface*, Rtl::IInterface*) override {}
    void PaneActivating() override {}
    // IExpChildPane
    Rtl::TObject* GetPaneObject() override { return this; }
    Rtl::Intf<BaseStore::IEMRoot> GetModelObject() override { return FEMRoot; }
    void SetModelObject(BaseStore::IEMRoot* object) override { SetEMRoot(object); }

private:
    Rtl::Intf<BaseStore::IEMRoot> FEMRoot;
    Rtl::Intf<Rtl::IInterface> FRightsSubject;
    Rtl::Intf<BaseModel::IExperimentDataSource> FExpData;
    bool FTransferring = false;
};

// ---- TBaseExpModelPane: locks, object rights, GUI rights, the application object

class TBaseExpModelPane : public TExpChildPane {
    TN_CLASS(TBaseExpModelPane, TExpChildPane)
public:
    using TExpChildPane::TExpChildPane;

    // Inherited, then the rights and the display from the object.
    void Initialize() override;
    // The lock state and the object rights of the rights subject.
    void EvaluateAccessRights() override;
    // The subject's locks; an object that is not stored yet (or not stored at all) is held by this session alone.
    TLockStateSet GetLockState() override;
    // The lock state kept by the last EvaluateAccessRights.
    TLockStateSet LockState() const { return FLockState; }
    // Whether the active user holds the GUI right (e.g. atModify on "Analysis"). Without an application object
    // there is no user to ask and nothing is restricted; with one, security switched off grants it, a logged-in
    // user is asked through the login context, and no login grants nothing.
    virtual bool HasGUIRight(BaseStore::TAccessType access, const std::string& rightName);
    // The write lock is held and the object grants modification.
    bool CanModifyObject();
    // The GUI right (atModify) the user must hold to edit in the pane; empty: none is asked for.
    virtual std::string EditRightName() { return {}; }
    // Whether the pane shows its object without letting the user change it. EvaluateAccessRights sets it: read-only
    // unless the pane holds the write lock, the object grants modification and the user holds the edit right.
    virtual void SetReadOnly(bool value) { FReadOnly = value; }
    bool ReadOnly() const { return FReadOnly; }

private:
    TLockStateSet FLockState;
    bool FReadOnly = false;
};

// ---- Template-aware panes

class TBaseTemplateAwarePane : public TBaseExpModelPane {
    TN_CLASS(TBaseTemplateAwarePane, TBaseExpModelPane)
public:
    explicit TBaseTemplateAwarePane(Rtl::TComponent* owner = nullptr);

    void EvaluateAccessRights() override;

    // Virtuals, in the order of their slots.
    // A model object is held and the user may modify it.
    virtual bool AllowApplyTemplate();
    // A model object is held.
    virtual bool AllowSaveTemplate();
    // A template was applied to the model object: the display is loaded again.
    virtual void TemplateApplied();

    // Applies the template to the model object when allowed (EEMException 8057 with the reasons when the object
    // refuses it, 8058 when the pane does not allow it); TemplateApplied afterwards.
    void ApplyTemplate(BaseStore::IEMTemplate* aTemplate);
    // The template the user picks in the application's node choice, applied; false when none was picked.
    bool ChooseAndApplyTemplate();
    // Makes a template of the model object and files it where the user chooses (the application's save choice);
    // false when cancelled.
    bool SaveAsTemplate();
    // The class names of the templates offered for the model object.
    virtual std::vector<std::string> TemplateClassNames();

    // The bottom bar: the template button on the left, a free tool bar on the right.
    UiKit::TPanel* pnlBottom = nullptr;
    UiKit::TPanel* tbarTemplates = nullptr;
    UiKit::TPanel* tbarRight = nullptr;
    UiKit::TButton* btnTemplates = nullptr;
    UiKit::TPopupMenu* pmTemplates = nullptr;
    UiKit::TActionList* aclTemplates = nullptr;
    UiKit::TAction* actApplyTemplate = nullptr;
    UiKit::TAction* actSaveTemplate = nullptr;

private:
    void UpdateTemplateActions();
};

class TTemplateAwarePane : public TBaseTemplateAwarePane {
    TN_CLASS(TTemplateAwarePane, TBaseTemplateAwarePane)
public:
    using TBaseTemplateAwarePane::TBaseTemplateAwarePane;

    // A pane that edits a template itself switches into template mode: its own template commands are hidden.
    bool SwitchToTemplateMode(std::string& message) override;
    // Inherited, and not while the pane edits a template, and the object does not disable templates.
    bool AllowApplyTemplate() override;
    // Inherited, and not while the pane edits a template.
    bool AllowSaveTemplate() override;
    // Inherited; the title follows the object's name.
    void TemplateApplied() override;
};

} // namespace BasePanes
