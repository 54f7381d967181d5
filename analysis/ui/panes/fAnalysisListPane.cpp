// The analysis list pane: analysis types into analyses, the refusals with their reasons, renaming, removing, and
// the application object's add and remove articles.

#include "analysis/ui/panes/fAnalysisListPane.h"

#include "analysis/ui/panes/fAnalysisOverview.h"
#include "analysis/ui/panes/fCreateAnalysisDlg.h"
#include "analysis/ui/panes/intAnalysisUI.h"
#include "foundation/framework/config/intConfiguration.h"
#include "app/application/impZDApplication.h"
#include "app/basepanes/bpControls.h"
#include "platform/ui/uikit/Controls.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/impDUDuvModel.h"
#include "model/intRun.h"
#include "model/uZDutils.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/SysUtils.h"

namespace AnalysisPanes {

using Rtl::Intf;

namespace {

// Adds, removes and renames the analyses of one experiment within the shared list pane. DoAddItem
// passes analysis types and classes to AddAnalysis, which either has the experiment create the
// analysis at once or opens the create dialog. FExperiment is the state the rest depends on:
// CanAddItem refuses without it, the article handlers ignore articles about another experiment,
// and the overview gets its types only once it is set. The article subscriptions are made in
// AfterConstruction and given up in BeforeDestruction.
constexpr const char* Author = "AUT_ZDAPPLICATION";

// Subscribing and unsubscribing both build their handler here, so the two calls pass the same
// method bound to the same pane.
BaseRuntime::TArticleHandler AddHandlerOf(TAnalysisListPane* pane) {
    return BaseRuntime::TArticleHandler::Bind<&TAnalysisListPane::AddAnalysisHandler>(pane);
}
BaseRuntime::TArticleHandler RemoveHandlerOf(TAnalysisListPane* pane) {
    return BaseRuntime::TArticleHandler::Bind<&TAnalysisListPane::RemoveAnalysisHandler>(pane);
}

// Null when the framework is not installed or has no publisher. Callers must test the result,
// because the pane can be created or destroyed in either state.
Intf<BaseRuntime::IPublisher> Publisher() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    return nelko ? nelko->GetPublisher() : nullptr;
}

// The handlers expect the main thread; elsewhere they say so and go on.
void CheckMainThread() {
    if (!Core::isMainThread()) Core::OutputDebugString("Bad!!!!");
}

// Compares the objects behind the interfaces, not the interface pointers, since one object can be
// reached through different interface pointers. A null argument, or one that is no IEMRoot,
// matches nothing, so two nulls are not the same object either.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    Intf<BaseStore::IEMRoot> ra = a ? Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(a)) : nullptr;
    Intf<BaseStore::IEMRoot> rb = b ? Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(b)) : nullptr;
    return ra && rb && ra->GetObject() == rb->GetObject();
}

// Empty when the experiment has no name interface; the text is only used to fill the run-active
// reason.
std::string ExperimentName(BaseModel::IEMExperiment* experiment) {
    Intf<BaseStore::IEMNamedObject> named =
        Rtl::Supports<BaseStore::IEMNamedObject>(Intf<BaseModel::IEMExperiment>(experiment));
    return named ? named->GetName() : std::string();
}

} // namespace

TAnalysisListPane::TAnalysisListPane(Rtl::TComponent* owner) : TExpChildListPane(owner) {
    if (lblItems) lblItems->SetCaption(AnalysisListCaption);
}

void TAnalysisListPane::AfterConstruction() {
    TExpChildListPane::AfterConstruction();
    SetConserveResources(true);
    // Without a publisher the pane still works from its own controls but receives no add or remove
    // articles.
    if (Intf<BaseRuntime::IPublisher> publisher = Publisher()) {
        publisher->Subscribe(Author, "ART_ADDANALYSIS", AddHandlerOf(this));
        publisher->Subscribe(Author, "ART_REMOVEANALYSIS", RemoveHandlerOf(this));
    }
}

void TAnalysisListPane::BeforeDestruction() {
    TExpChildListPane::BeforeDestruction();
    // While packages shut down the framework and its publisher may already be gone.
    if (Intf<BaseRuntime::IPublisher> publisher = Publisher()) {
        // Author, article name and handler must repeat those given to Subscribe in
        // AfterConstruction; change them in both places together.
        publisher->Unsubscribe(Author, "ART_ADDANALYSIS", AddHandlerOf(this));
        publisher->Unsubscribe(Author, "ART_REMOVEANALYSIS", RemoveHandlerOf(this));
    }
}

UiKit::TComponentClass TAnalysisListPane::GetListOverviewClass() { return UiKit::ComponentClass<TfrmAnalysisOverview>(); }

Intf<BaseModel::ICoreAnalysisList> TAnalysisListPane::GetAnalysisList() {
    return Rtl::As<BaseModel::ICoreAnalysisList>(GetEMRoot());
}

// FExperiment is replaced before the loop because InitializePane reads it to give each open child
// pane its rights subject and data. Setting the same experiment again does nothing, so the panes
// are not initialised twice.
void TAnalysisListPane::SetExperiment(BaseModel::IEMExperiment* value) {
    if (value == FExperiment.get()) return;
    FExperiment = Intf<BaseModel::IEMExperiment>(value);
    if (BaseViews::TExpPaneManager* manager = GetPaneManager())
        for (int i = 0; i < manager->GetPaneCount(); ++i) InitializePane(manager->GetPanes(i));
    InitOverview();
}

// Called both when the experiment is set and when the pane enters its frame, as either may come
// last. It returns quietly until the overview, its frame and the experiment are all there, and
// also once the frame holds a type list, so a repeated call does not fill the overview again.
void TAnalysisListPane::InitOverview() {
    auto* overview = dynamic_cast<IAnalysisOverview*>(GetListOverview());
    auto* frame = dynamic_cast<TfrmAnalysisOverview*>(GetOverviewFrame());
    if (!overview || !frame || frame->GetTypeList() || !FExperiment) return;
    Intf<BaseModel::IAnalysisTypeList> types = FExperiment->GetAnalysisTypes();
    // The login context stays null when there is no application object, and GetCreateList is then
    // asked with null.
    Intf<Rtl::IInterface> login;
    if (Intf<BaseViews::IEMApplication> app = GetExpApp()) login = app->GetLoginContext();
    // The list from GetCreateList is a temporary that lives to the end of this statement; InitPane
    // keeps its own reference to it.
    overview->InitPane(types ? types->GetCreateList(login.get()).get() : nullptr);
}

void TAnalysisListPane::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    InitOverview();
    TExpChildListPane::AfterInsertIntoFrame(manager);
}

// The inherited step runs first, even for a null pane. Only panes derived from TExpChildPane
// receive the experiment, and they get its data only if it offers IExperimentDataSource.
void TAnalysisListPane::InitializePane(BaseViews::IExpChildPane* pane) {
    TExpChildListPane::InitializePane(pane);
    if (!pane) return;
    if (auto* child = dynamic_cast<BasePanes::TExpChildPane*>(pane)) {
        child->SetObjectRightsSubject(FExperiment.get());
        // The experiment's data for the child (what the shared initialisation of panes hands over).
        if (Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(FExperiment))
            child->SetExpData(data.get());
    }
}

// Works in three steps: find the analysis type, build its setup information, then create directly
// or ask the user. With a null object, or one that leads to no type, both type and setup stay null
// and the dialog opens without a preselected type. The result is null when creation yields nothing
// or the object is no IBaseAnalysis.
Intf<AnalysisModel::IBaseAnalysis> TAnalysisListPane::AddAnalysis(Rtl::IInterface* object) {
    Intf<Rtl::IInterface> keep(object);
    Intf<BaseModel::IAnalysisType> type = object ? Rtl::Supports<BaseModel::IAnalysisType>(keep) : nullptr;
    // The article path hands in the class of an analysis: the experiment's type of that class stands for it.
    if (!type && object && FExperiment)
        if (Intf<BaseRuntime::IObjectClass> cls = Rtl::Supports<BaseRuntime::IObjectClass>(keep))
            if (Intf<BaseModel::IAnalysisTypeList> types = FExperiment->GetAnalysisTypes()) {
                const std::int32_t index = types->IndexOfName(cls->GetName());
                // A class name the experiment does not list gives a negative index and leaves the
                // type null.
                if (index >= 0) type = types->GetItemsImpl(index);
            }
    Intf<BaseModel::ICoreAnlsSetupInfo> setup;
    if (type) {
        Intf<BaseRuntime::IObjectClass> setupClass = type->GetSetupInfoClass();
        Intf<Rtl::IInterface> made = setupClass ? BaseRuntime::Schema()->CreateObject(setupClass.get(), nullptr, "") : nullptr;
        setup = Rtl::As<BaseModel::ICoreAnlsSetupInfo>(made);
        setup->Initialize(FExperiment.get(), type.get());
    }
    // GetAutoCreate means that the setup needs no input, so the dialog is skipped. The cursor
    // object is held in a local so that it lasts until the analysis has been created.
    if (setup && setup->GetAutoCreate()) {
        Intf<BaseModel::ISaveCursor> cursor = BaseModel::uZDutils::ChangeCursor(BaseRuntime::tcGUI::crHourGlass);
        Intf<BaseModel::ICoreAnalysis> analysis = FExperiment->AddAnalysis(type->GetAnalysisClass().get(), setup.get());
        return analysis ? Rtl::Supports<AnalysisModel::IBaseAnalysis>(analysis) : nullptr;
    }
    return TfrmCreateAnalysisDlg::Execute(type.get(), FExperiment.get(), setup.get());
}

void TAnalysisListPane::DoAddItem(Rtl::IInterface* object, Intf<BaseStore::IEMRoot>& result) {
    // A type or a class of analysis is made into an analysis; the list's own step would take a type for an item.
    Intf<Rtl::IInterface> keep(object);
    const bool made = object && (Rtl::Supports<BaseModel::IAnalysisType>(keep) || Rtl::Supports<BaseRuntime::IObjectClass>(keep));
    // The inherited step is for objects that are neither a type nor a class. If it sets a result,
    // that result stands; otherwise, and for a null object, AddAnalysis takes over.
    if (object && !made) TExpChildListPane::DoAddItem(object, result);
    if (result) return;
    Intf<AnalysisModel::IBaseAnalysis> analysis = AddAnalysis(object);
    result = analysis ? Rtl::Supports<BaseStore::IEMRoot>(analysis) : nullptr;
}

void TAnalysisListPane::DoRemoveItem(BaseStore::IEMRoot* object) {
    TExpChildListPane::DoRemoveItem(object);
    Intf<BaseModel::ICoreAnalysis> analysis =
        object ? Rtl::Supports<BaseModel::ICoreAnalysis>(Intf<BaseStore::IEMRoot>(object)) : nullptr;
    // The inherited removal has already run; this takes the analysis out of the experiment itself.
    // Objects that are no analysis go no further than the inherited step.
    if (analysis && FExperiment) FExperiment->RemoveAnalysis(analysis.get(), true);
}

// Gathers the reasons for refusal instead of stopping at the first, so the user may see several
// lines at once. For example, an experiment that refuses while its run is active gives both its
// own reason and the request to wait.
bool TAnalysisListPane::CanAddItem(std::string& reason) {
    reason.clear();
    bool allowed = TExpChildListPane::CanAddItem(reason);
    if (!FExperiment) {
        allowed = false;
    } else {
        std::string own;
        // The experiment is asked first in the expression so that its reason is collected even
        // when the inherited check has already refused.
        allowed = FExperiment->CanAddAnalysis(own) && allowed;
        if (!own.empty()) BasePanes::AddReasonLine(reason, own);
        Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(FExperiment);
        Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
        // Starting from completed means that a run whose state cannot be read, because GetState
        // throws ENelkoException, does not block adding.
        BaseModel::TEMRunState state = BaseModel::rsCompleted;
        if (run) {
            try {
                state = run->GetState();
            } catch (const BaseRuntime::ENelkoException&) {
            }
        }
        // A run that can still be started again has not acquired anything yet.
        if (run && state == BaseModel::rsNotStarted) {
            allowed = false;
            BasePanes::AddReasonLine(reason, NotAcquiredReason);
        }
        if (run && state == BaseModel::rsActive) {
            allowed = false;
            BasePanes::AddReasonLine(reason, Rtl::Format(RunActiveReason, {ExperimentName(FExperiment.get())}));
        }
    }
    // Checked last and only when nothing else refuses, so this reason never appears together with
    // the others.
    if (allowed && FEditingDisabled) {
        allowed = false;
        BasePanes::AddReasonLine(reason, EditingDisabledReason);
    }
    return allowed;
}

// Beyond the inherited rules, the active child pane must be an analysis pane that has an analysis
// to edit. With no active pane the casts give null and the answer is false.
bool TAnalysisListPane::CanRenameItem() {
    if (!TExpChildListPane::CanRenameItem()) return false;
    BaseViews::IExpChildPane* active = GetActiveChildPane();
    Rtl::TObject* object = active ? active->GetPaneObject() : nullptr;
    auto* pane = dynamic_cast<IBaseAnalysisPane*>(object);
    return pane && pane->GetEditAnalysis();
}

// Keeping the present name is allowed without a lookup. Otherwise the list is searched for the new
// name, and only a hit on a different object refuses; without a list there is nothing to clash
// with.
bool TAnalysisListPane::CanRename(const std::string& newName, BaseStore::IEMNamedObject* object, std::string& reason) {
    if (!TExpChildListPane::CanRename(newName, object, reason)) return false;
    reason.clear();
    if (object && newName == object->GetName()) return true;
    Intf<BaseStore::IEMList> list = GetList();
    Intf<BaseStore::IEMRoot> other = list ? list->ByObjectName(newName) : nullptr;
    if (other && !SameObject(other.get(), object)) {
        reason = "There is another analysis with the name " + newName + ".";
        return false;
    }
    return true;
}

void TAnalysisListPane::RemoteControllerChanged(BaseViews::IPaneRemoteController* controller) {
    TExpChildListPane::RemoteControllerChanged(controller);
    // Reset on each change, so a null controller, one of another class or one without the policy
    // enables editing again.
    FEditingDisabled = false;
    if (auto* remote = dynamic_cast<BaseAppViews::TPaneRemoteController*>(controller))
        FEditingDisabled = remote->Policies() && remote->Policies()->IndexOf(DisableAnalysisListEditing) >= 0;
}

void TAnalysisListPane::AddAnalysisHandler(BaseRuntime::IPubArticle* article) {
    CheckMainThread();
    auto* add = dynamic_cast<BaseAppViews::TEMAddAnalysisArticle*>(article);
    // Articles about other experiments are left alone, without marking a window as found, so that
    // the pane showing that experiment can answer.
    if (!add || !FExperiment || !SameObject(add->GetEMRoot().get(), FExperiment.get())) return;
    add->SetFoundWindow(true);
    const std::string typeName = add->GetAnalysisType();
    Intf<BaseStore::IEMRoot> item;
    if (typeName.empty()) {
        // An empty type name adds with no object, which leads DoAddItem to AddAnalysis without a
        // type and so to the dialog.
        item = AddItem(nullptr);
    } else {
        Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(typeName);
        if (!cls)
            throw BaseModel::EKORALException(BaseRuntime::NelkoFmt, "Invalid analysis type: %s", {typeName},
                                             InvalidAnalysisType, BaseRuntime::NelkoES_Warning);
        item = AddItem(cls.get());
    }
    // Null tells the sender that no analysis was made, for instance because the dialog was
    // cancelled.
    add->SetAnalysis(item ? Rtl::Supports<BaseModel::ICoreAnalysis>(item).get() : nullptr);
}

void TAnalysisListPane::RemoveAnalysisHandler(BaseRuntime::IPubArticle* article) {
    CheckMainThread();
    auto* remove = dynamic_cast<BaseAppViews::TEMRemoveAnalysisArticle*>(article);
    if (!remove || !FExperiment || !SameObject(remove->GetEMRoot().get(), FExperiment.get())) return;
    Intf<BaseModel::ICoreAnalysis> analysis = remove->GetAnalysis();
    Intf<AnalysisModel::IBaseAnalysis> base = analysis ? Rtl::Supports<AnalysisModel::IBaseAnalysis>(analysis) : nullptr;
    // An article without an analysis, or with one that is no IBaseAnalysis, is left unanswered.
    if (!base) return;
    RemoveItem(Rtl::Supports<BaseStore::IEMRoot>(base).get());
    // Set after the removal, so an exception from RemoveItem leaves the article unmarked; the add
    // handler marks its article before it starts.
    remove->SetFoundWindow(true);
}

namespace {
// These objects register the class and its pane key during static initialisation, before any code
// asks for the pane by key.
const Rtl::TClassRegistrar RegisterListPane(TAnalysisListPane::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterAnalysisListPane(UiKit::ComponentClass<TAnalysisListPane>(), AnalysisListKey,
                                                              AnalysisListCaption);
} // namespace

} // namespace AnalysisPanes
