/*
 * Hosts the child panes of one analysis in a pane manager and switches between them.
 * AfterInsertIntoFrame creates the analysis pane once and hooks its request for a subordinate
 * quantification, which HandleShowAbsQuant answers with a second pane; HandleBackToRelQuant
 * removes that pane again, as do a deletion seen by HandleAnalysisModified and going to sleep.
 * FRelQuantPaneIndex is the shared state: it locates the analysis pane and has to be corrected
 * whenever a pane before it is deleted. EMRootChanging and EMRootChanged move the modification
 * handler from the old model object to the new one, with FWatched as the record of where it is
 * attached.
 */
#include "analysis/relquant/panes/fRelQuantContainer.h"

#include "analysis/quantification/quant/panes/fBaseQuantAnalysisPane.h"
#include "analysis/relquant/panes/fRelQuantAnalysisPane.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/uPaneFactory.h"

#include <cstdio>

namespace RelQuantPanes {

using namespace RelQuantModel;
using Rtl::Intf;

namespace {
// Yields null both for a null pane and for a pane object without IViPane, so callers need one
// test.
BaseViews::IViPane* ViPaneOf(BaseViews::IExpChildPane* pane) {
    return pane ? dynamic_cast<BaseViews::IViPane*>(pane->GetPaneObject()) : nullptr;
}
} // namespace

TRelQuantContainer::TRelQuantContainer(Rtl::TComponent* owner) : BasePanes::TExpChildPane(owner) {
    SetName("RelQuantContainer");
    // The manager is owned by this container and shows its panes inside pnlBody.
    FPaneManager = Rtl::New<BaseViews::TExpPaneManager>(this);
    FPaneManager->SetName("ItemBodyFrame");
    FPaneManager->SetFrameControl(pnlBody);
}

void TRelQuantContainer::BeforeDestruction() {
    // The title callbacks set in InitChildPane capture this container, so they are cleared before
    // teardown goes on; otherwise a late title change in a child would call into a dying object.
    for (int i = 0; i < FPaneManager->GetPaneCount(); ++i)
        if (BaseViews::IViPane* pane = ViPaneOf(FPaneManager->GetPanes(i))) pane->SetOnTitleChange(nullptr);
    if (FWatched)
        FWatched->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TRelQuantContainer::HandleAnalysisModified>(this));
    FWatched = nullptr;
    BasePanes::TExpChildPane::BeforeDestruction();
}

// Null until AfterInsertIntoFrame has set the index, and also null when the pane at that index
// does not implement IRelQuantPane. Callers must test the result.
IRelQuantPane* TRelQuantContainer::RelQuantPane() {
    if (FRelQuantPaneIndex < 0 || FRelQuantPaneIndex >= FPaneManager->GetPaneCount()) return nullptr;
    return dynamic_cast<IRelQuantPane*>(FPaneManager->GetPanes(FRelQuantPaneIndex)->GetPaneObject());
}

bool TRelQuantContainer::GetEditAnalysis() {
    IRelQuantPane* pane = FRelQuantPaneIndex >= 0 ? RelQuantPane() : nullptr;
    return pane && pane->GetEditAnalysis();
}

// Appends the class short name and the low 32 bits of this object's address as eight hex digits.
// For an address ending in 12AB34CD the path is the parent's, a slash, the short name, then
// 12AB34CD. It therefore differs from run to run and must not be used as a lasting key.
std::string TRelQuantContainer::MakeAppPropertyPath() {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFFFFu));
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    const std::string shortName = root && root->GetObjectClass() ? root->GetObjectClass()->GetShortName() : std::string();
    return ParentAppPropertyPath() + "/" + shortName + id;
}

// Updates the panes that exist now; panes created later pick the subject up in InitChildPane.
void TRelQuantContainer::SetRightsSubject(Rtl::IInterface* subject) {
    SetObjectRightsSubject(subject);
    for (int i = 0; i < FPaneManager->GetPaneCount(); ++i)
        if (auto* pane = dynamic_cast<BasePanes::TExpChildPane*>(FPaneManager->GetPanes(i)->GetPaneObject()))
            pane->SetObjectRightsSubject(subject);
}

void TRelQuantContainer::Initialize() {
    BasePanes::TExpChildPane::Initialize();
    RefreshTitle();
}

// An analysis without IEMNamedObject, or no analysis at all, leaves the present title as it is.
void TRelQuantContainer::RefreshTitle() {
    Intf<BaseStore::IEMNamedObject> named = FAnalysis ? Rtl::Supports<BaseStore::IEMNamedObject>(FAnalysis) : nullptr;
    if (named) SetTitle(named->GetName());
}

// Detaches from the old object before the base class handles the change. FWatched is a plain
// pointer, so it is cleared here and not kept beyond the switch.
void TRelQuantContainer::EMRootChanging(BaseStore::IEMRoot* newObject) {
    if (FWatched)
        FWatched->RemoveModifiedHandler(BaseStore::TModificationEvent::Bind<&TRelQuantContainer::HandleAnalysisModified>(this));
    FWatched = nullptr;
    BasePanes::TExpChildPane::EMRootChanging(newObject);
}

void TRelQuantContainer::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildPane::EMRootChanged(object);
    // An object that is not a relative quantification analysis leaves FAnalysis null; nothing is
    // watched then, and AfterInsertIntoFrame creates no pane.
    FAnalysis = object ? Rtl::Supports<IRelQuantAnalysis>(object) : nullptr;
    if (FAnalysis) {
        FWatched = object;
        FWatched->AddModifiedHandler(BaseStore::TModificationEvent::Bind<&TRelQuantContainer::HandleAnalysisModified>(this));
    }
}

// Shared setup for both kinds of child pane. Both callers set the model object first and activate
// the pane afterwards.
void TRelQuantContainer::InitChildPane(BaseViews::IExpChildPane* pane) {
    BaseViews::IViPane* vi = ViPaneOf(pane);
    if (!vi) return;
    vi->SetViApplication(GetViApplication().get());
    vi->SetIsEditingTemplate(GetIsEditingTemplate());
    // The child's title is copied up to the container, whose title line stands in for the child's
    // hidden one.
    vi->SetOnTitleChange([this](Rtl::TObject* sender) {
        if (auto* child = dynamic_cast<BaseViews::IViPane*>(sender)) SetTitle(child->GetTitle());
    });
    if (auto* child = dynamic_cast<BasePanes::TExpChildPane*>(pane->GetPaneObject())) {
        child->SetObjectRightsSubject(GetObjectRightsSubject().get());
        // The container's own title line names the pane shown.
        if (child->pnlTitle) child->pnlTitle->SetVisible(false);
    }
}

void TRelQuantContainer::AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) {
    BasePanes::TExpChildPane::AfterInsertIntoFrame(manager);
    // The pane count test makes a repeated insertion harmless: the analysis pane is created once
    // and its index kept.
    if (!GetViApplication() || !FAnalysis || FPaneManager->GetPaneCount() > 0) return;
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    FRelQuantPaneIndex = FPaneManager->CreatePaneForObject(root.get(), AnalysisPaneKey, "");
    BaseViews::IExpChildPane* pane = FPaneManager->GetPanes(FRelQuantPaneIndex);
    pane->SetModelObject(root.get());
    InitChildPane(pane);
    // RelQuantPane looks the pane up through FRelQuantPaneIndex, so this must come after the index
    // is assigned.
    if (IRelQuantPane* rq = RelQuantPane())
        rq->SetOnShowAbsQuant([this](Rtl::TObject* s, QuantModel::IBaseQuantAnalysis* a) { HandleShowAbsQuant(s, a); });
    if (auto* aware = dynamic_cast<BaseModel::IExpDataAware*>(pane->GetPaneObject())) aware->SetExpData(GetExpData().get());
    FPaneManager->ActivatePane(FRelQuantPaneIndex, true);
}

// Opens a new pane for the given quantification. A null analysis, or one without IEMRoot, is
// ignored.
void TRelQuantContainer::HandleShowAbsQuant(Rtl::TObject*, QuantModel::IBaseQuantAnalysis* analysis) {
    Intf<BaseStore::IEMRoot> root = analysis ? Rtl::Supports<BaseStore::IEMRoot>(analysis) : nullptr;
    if (!root) return;
    // The pane of the analysis' type, by the type's schema name.
    const std::string key = root->GetObjectClass() ? root->GetObjectClass()->GetName() : std::string();
    const int index = FPaneManager->CreatePaneForObject(root.get(), key, "");
    BaseViews::IExpChildPane* child = FPaneManager->GetPanes(index);
    auto* quant = dynamic_cast<QuantPanes::TEMBaseQuantPane*>(child->GetPaneObject());
    child->SetModelObject(root.get());
    InitChildPane(child);
    // These settings apply to panes derived from TEMBaseQuantPane; other pane types are shown
    // without the back navigation.
    if (quant) {
        quant->SetShowTemplate(false);
        quant->SetShowFilterCombination(false);
        quant->EnableNavigation(BackCaption, [this](Rtl::TObject* pane) { HandleBackToRelQuant(pane); });
        quant->OnSetEfficiency = [](Rtl::TObject*, QuantModel::IBaseQuantAnalysis* a) {
            if (a) a->UseStandardEfficiency(StandardEfficiency, true);
        };
        quant->ShowControlsInFilter("Calibrator");
    }
    if (auto* aware = dynamic_cast<BaseModel::IExpDataAware*>(child->GetPaneObject())) aware->SetExpData(GetExpData().get());
    FPaneManager->ActivatePane(index, true);
}

// Does nothing when no pane is active or the analysis pane already is, so HandleAnalysisModified
// can call it as well as the back button.
void TRelQuantContainer::HandleBackToRelQuant(Rtl::TObject*) {
    BaseViews::IExpChildPane* active = FPaneManager->GetActivePane();
    if (!active) return;
    // Taken before ActivatePane, which changes the active index; DeletePane below needs the old
    // one.
    const int activeIndex = FPaneManager->GetActivePaneIndex();
    if (activeIndex == FRelQuantPaneIndex) return;
    if (auto* quant = dynamic_cast<QuantPanes::TEMBaseQuantPane*>(active->GetPaneObject())) quant->DisableNavigation();
    // The analysis is fetched while its pane still exists, so that the analysis pane can select
    // the matching entry.
    Intf<BaseStore::IEMRoot> object = active->GetModelObject();
    Intf<QuantModel::IBaseQuantAnalysis> analysis = object ? Rtl::Supports<QuantModel::IBaseQuantAnalysis>(object) : nullptr;
    FPaneManager->ActivatePane(FRelQuantPaneIndex, true);
    if (IRelQuantPane* rq = RelQuantPane()) rq->SelectSubordinate(analysis.get());
    // The component pointer is saved first because active must not be used once DeletePane has
    // run; Free comes last.
    Rtl::TObject* former = active->GetPaneObject();
    FPaneManager->DeletePane(activeIndex);
    // Deleting a pane shifts those behind it down by one. With the analysis pane at 1 and the
    // deleted pane at 0, the index becomes 0; with 0 and 1 it stays 0.
    if (FRelQuantPaneIndex > activeIndex) --FRelQuantPaneIndex;
    if (auto* component = dynamic_cast<Rtl::TComponent*>(former)) component->Free();
}

// Handles two events: a changed "name" property refreshes the title, and the deletion of the data
// whose quantification is on display returns to the analysis pane.
void TRelQuantContainer::HandleAnalysisModified(Rtl::TObject*, BaseStore::IEMRoot* changed, const std::string& propertyName,
                                                BaseStore::TModificationType kind) {
    if (kind == BaseStore::mtUpdate && propertyName == "name") {
        RefreshTitle();
        return;
    }
    if (kind != BaseStore::mtDeleted || !changed) return;
    const int active = FPaneManager->GetActivePaneIndex();
    if (active < 0 || active == FRelQuantPaneIndex) return;
    Intf<IRelQuantData> data = Rtl::Supports<IRelQuantData>(changed);
    Intf<QuantModel::IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
    Intf<BaseStore::IEMRoot> shown = FPaneManager->GetActivePane()->GetModelObject();
    Intf<BaseStore::IEMRoot> quantRoot = quant ? Rtl::Supports<BaseStore::IEMRoot>(quant) : nullptr;
    // Compares the underlying objects, since two interface pointers to one object need not be
    // equal.
    if (quantRoot && shown && quantRoot->GetObject() == shown->GetObject()) HandleBackToRelQuant(this);
}

void TRelQuantContainer::SleepingChanged() {
    BasePanes::TExpChildPane::SleepingChanged();
    BaseViews::IExpChildPane* active = FPaneManager->GetActivePane();
    const int activeIndex = FPaneManager->GetActivePaneIndex();
    // Going to sleep with a subordinate pane in front discards that pane, so waking does not bring
    // it back.
    if (GetSleeping() && active && activeIndex != FRelQuantPaneIndex) {
        if (FRelQuantPaneIndex >= 0 && FRelQuantPaneIndex < FPaneManager->GetPaneCount() - 1) {
            FPaneManager->ActivatePane(FRelQuantPaneIndex, true);
            // The early return below skips the general forwarding at the end, so the analysis pane
            // is told here that it sleeps.
            if (BaseViews::IViPane* pane = ViPaneOf(FPaneManager->GetPanes(FRelQuantPaneIndex))) pane->SetSleeping(true);
        }
        Rtl::TObject* former = active->GetPaneObject();
        FPaneManager->DeletePane(activeIndex);
        if (FRelQuantPaneIndex > activeIndex) --FRelQuantPaneIndex;
        if (auto* component = dynamic_cast<Rtl::TComponent*>(former)) component->Free();
        return;
    }
    // With no active pane ViPaneOf gives null and nothing is forwarded.
    if (BaseViews::IViPane* pane = ViPaneOf(active)) pane->SetSleeping(GetSleeping());
}

namespace {
// These objects register during static initialisation. The same component class is entered under
// two pane names, so both lead to this container.
const Rtl::TClassRegistrar RegisterContainer(TRelQuantContainer::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterRelQuant(UiKit::ComponentClass<TRelQuantContainer>(), "Rel. Quant. Analysis",
                                                      "Rel Quant Pane");
const BaseViews::TPaneClassRegistrar RegisterEasyRelQuant(UiKit::ComponentClass<TRelQuantContainer>(), "EasyRelQuant",
                                                          "Easy Rel Quant Pane");
} // namespace

} // namespace RelQuantPanes
