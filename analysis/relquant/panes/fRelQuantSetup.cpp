/*
 * Builds the pane's controls in code, fills them from the IRelQuantSetup behind the root object
 * and writes them back on transfer. EMRootChanged does the filling: for each valid analysis type
 * it creates a setup info, a radio button and a container, kept in three vectors that share the
 * index of the valid-type list. A click on an analysis button reaches the setup at once, while the
 * other choices wait in the controls and fields until DoTransferToObject reads them. CanClose only
 * checks and gives a reason, whereas OkToClose transfers first and then asks the setup whether it
 * is valid.
 */
#include "analysis/relquant/panes/fRelQuantSetup.h"

#include "analysis/relquant/panes/fQuantSetupContainer.h"
#include "analysis/relquant/panes/fRQExternalRef.h"
#include "app/basepanes/bpControls.h"
#include "foundation/framework/system/intSchema.h"
#include "model/samples/impEMExperiment.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/uPaneFactory.h"

#include <QWidget>

namespace RelQuantPanes {

using Rtl::Intf;
using namespace RelQuantModel;
using BaseModel::IAnalysisType;
using BaseModel::IAnalysisTypeList;

namespace {
// The top of 0 is provisional for all boxes but the type box, since PlaceGroupBoxes stacks the
// others below it.
UiKit::TGroupBox* NewGroupBox(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                              const char* caption, int height) {
    auto* box = Rtl::New<UiKit::TGroupBox>(owner);
    box->SetName(name);
    box->SetParent(parent);
    box->SetBounds(4, 0, 420, height);
    box->SetCaption(caption);
    return box;
}

BasePanes::TRadioButton* NewRadio(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                  const char* caption, int left, int top, int width = 190) {
    auto* button = Rtl::New<BasePanes::TRadioButton>(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(left, top, width, 18);
    button->SetCaption(caption);
    return button;
}

UiKit::TLabel* NewNote(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const char* caption,
                       int left, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(left, top, 380, 16);
    label->SetCaption(caption);
    return label;
}

// Null and an object without IEMNamedObject both give an empty string, so callers need no check of
// their own.
std::string NameOf(Rtl::IInterface* object) {
    Intf<BaseStore::IEMNamedObject> named = object ? Rtl::Supports<BaseStore::IEMNamedObject>(object) : nullptr;
    return named ? named->GetName() : std::string();
}

// A null list counts as 0, so loops over the valid types simply do not run.
std::int32_t CountOf(IAnalysisTypeList* types) {
    Intf<BaseStore::IEMList> list = types ? Rtl::Supports<BaseStore::IEMList>(Intf<IAnalysisTypeList>(types)) : nullptr;
    return list ? list->GetCount() : 0;
}
} // namespace

TRelQuantSetup::TRelQuantSetup(Rtl::TComponent* owner) : BasePanes::TExpChildPane(owner) {
    SetName("RelQuantSetup");
    pnlTitle->SetVisible(false);
    AbsQuantTypeGroupBox = NewGroupBox(this, pnlBody, "AbsQuantTypeGroupBox", "Abs Quant Type", 28);
    CreateByGroupBox = NewGroupBox(this, pnlBody, "CreateByGroupBox", "Surbordinate Abs Quant Analysis", 90);
    rbByTarget = NewRadio(this, CreateByGroupBox, "rbByTarget", "Create by Target Name", 12, 16);
    lblByTarget = NewNote(this, CreateByGroupBox, "lblByTarget", "- Create one analysis for each target name", 32, 34);
    rbByFilterCombination =
        NewRadio(this, CreateByGroupBox, "rbByFilterCombination", "Create by Filter Combination", 12, 52);
    lblByFilterCombination = NewNote(this, CreateByGroupBox, "lblByFilterCombination",
                                     "- Create one analysis for each filter combination", 32, 70);
    ReferenceGroupBox = NewGroupBox(this, pnlBody, "ReferenceGroupBox", "Reference Analysis", 44);
    rbInRun = NewRadio(this, ReferenceGroupBox, "rbInRun", "Create In-Run", 12, 18, 120);
    rbExternal = NewRadio(this, ReferenceGroupBox, "rbExternal", "Select External", 140, 18, 120);
    btnExtRef = Rtl::New<UiKit::TButton>(this);
    btnExtRef->SetName("btnExtRef");
    btnExtRef->SetParent(ReferenceGroupBox);
    btnExtRef->SetBounds(264, 15, 28, 22);
    btnExtRef->SetCaption("...");
    btnExtRef->Widget()->setToolTip(QStringLiteral("Select reference experiment"));
    PairingGroupBox = NewGroupBox(this, pnlBody, "PairingGroupBox", "Pairing Rule", 60);
    rbOneToOne = NewRadio(this, PairingGroupBox, "rbOneToOne", "One To One", 12, 16, 120);
    rbAllToMean = NewRadio(this, PairingGroupBox, "rbAllToMean", "All To Mean", 140, 16, 120);
    rbAllToAll = NewRadio(this, PairingGroupBox, "rbAllToAll", "All To All", 12, 36, 120);
    rbMeanToAll = NewRadio(this, PairingGroupBox, "rbMeanToAll", "Mean To All", 140, 36, 120);
    StandardGroupBox = NewGroupBox(this, pnlBody, "StandardGroupBox", "Default Standard Curve Settings", 78);
    lblStandardNote = NewNote(this, StandardGroupBox, "lblStandardNote",
                              "When there are no In-Run standards for a target name:", 12, 16);
    lblStandardNote->SetBounds(12, 16, 380, 16);
    rbStdEff = NewRadio(this, StandardGroupBox, "rbStdEff", "always use efficiency", 12, 34, 380);
    rbStdExt = NewRadio(this, StandardGroupBox, "rbStdExt", "allow external standards with matching target name", 12,
                        54, 380);
    // The handlers are attached after all controls exist because they reach across boxes:
    // ReferenceClick switches btnExtRef and CreateByClick switches rbStdExt.
    rbByTarget->OnClick = [this](Rtl::TObject* s) { CreateByClick(s); };
    rbByFilterCombination->OnClick = [this](Rtl::TObject* s) { CreateByClick(s); };
    rbInRun->OnClick = [this](Rtl::TObject* s) { ReferenceClick(s); };
    rbExternal->OnClick = [this](Rtl::TObject* s) { ReferenceClick(s); };
    btnExtRef->OnClick = [this](Rtl::TObject* s) { btnExtRefClick(s); };
    // With the type box still 28 high, the boxes below it land at 29, 120, 165 and 226.
    // EMRootChanged places them again once the type rows have set the real height.
    PlaceGroupBoxes();
}

// The type rows go first, while the group box that holds them still exists, and the base class
// tears down last.
void TRelQuantSetup::BeforeDestruction() {
    ClearAnalysisTypes();
    FExternalExperiment = nullptr;
    FExternalSubset = nullptr;
    BasePanes::TExpChildPane::BeforeDestruction();
}

// Null when there is no root or the root does not support IRelQuantSetup; each method here that
// uses the result checks it first.
Intf<IRelQuantSetup> TRelQuantSetup::GetSetup() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<IRelQuantSetup>(root) : nullptr;
}

// Frees the buttons and containers through their parent: taking control 0 until none is left
// relies on a freed child leaving the group box. The two pointer vectors do not own their controls
// and are emptied straight afterwards, as their entries would otherwise dangle.
void TRelQuantSetup::ClearAnalysisTypes() {
    FSetupInfos.clear();
    while (AbsQuantTypeGroupBox->ControlCount() > 0) AbsQuantTypeGroupBox->Controls(0)->Free();
    FSetupContainers.clear();
    FAnalysisButtons.clear();
}

// Stacks the four lower boxes with a gap of 1, starting from the current height of the type box,
// so it must run again whenever that height changes.
void TRelQuantSetup::PlaceGroupBoxes() {
    int top = AbsQuantTypeGroupBox->Top() + AbsQuantTypeGroupBox->Height() + 1;
    for (UiKit::TGroupBox* box : {CreateByGroupBox, ReferenceGroupBox, PairingGroupBox, StandardGroupBox}) {
        box->SetTop(top);
        top += box->Height() + 1;
    }
}

// Rebuilds the type rows from nothing and then sets the fixed radio buttons. ClearAnalysisTypes
// has to come before the loop, or a second root would add its rows to those of the first. A root
// without a setup returns before any control is touched.
void TRelQuantSetup::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildPane::EMRootChanged(object);
    Intf<IRelQuantSetup> setup = GetSetup();
    if (!setup) return;
    ClearAnalysisTypes();
    Intf<IAnalysisTypeList> valid = setup->GetValidAnalysisTypes();
    Intf<IAnalysisType> current = setup->GetAnalysisType();
    const std::int32_t count = CountOf(valid.get());
    std::int32_t chosen = -1;
    // The current type is turned into its list position; with no current type, or one not in the
    // list, chosen stays -1, no button is checked and no container can be edited.
    for (std::int32_t i = 0; current && i < count && chosen < 0; ++i)
        if (valid->GetItemsImpl(i) == current) chosen = i;
    // Running position of the rows: the first button sits at 20 and its container at 38, so a
    // container 50 high would put the second button at 88.
    int top = 20;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IAnalysisType> type = valid->GetItemsImpl(i);
        // A type that names no setup info class falls back to "SetupInfo". The info made here is
        // the pane's own working object, edited through the container and copied into the setup's
        // info only by DoTransferToObject.
        Intf<BaseRuntime::IObjectClass> infoClass = type->GetSetupInfoClass();
        Intf<AnalysisModel::IProgramSetupInfo> info = Rtl::As<AnalysisModel::IProgramSetupInfo>(
            BaseRuntime::Schema()->CreateObject(infoClass ? infoClass->GetName() : std::string("SetupInfo"), nullptr, ""));
        info->Initialize(setup->GetExpData().get(), type.get(), nullptr);
        FSetupInfos.push_back(info);
        Intf<BaseRuntime::IObjectClass> analysisClass = type->GetAnalysisClass();
        auto* button = Rtl::New<BasePanes::TRadioButton>(this);
        button->SetName("rbAnalysis" + std::to_string(i));
        button->SetParent(AbsQuantTypeGroupBox);
        button->SetBounds(29, top, 300, 18);
        button->SetCaption(analysisClass ? analysisClass->GetDescription() : type->GetDescription());
        // Tags count from 1, so the first type carries 1 and AnalysisClick subtracts 1 to get back
        // to index 0.
        button->Tag = i + 1;
        button->OnClick = [this](Rtl::TObject* s) { AnalysisClick(s); };
        FAnalysisButtons.push_back(button);
        top += button->Height();
        auto* container = Rtl::New<TQuantSetupContainer>(this);
        container->SetName("ContainerForAnalysis" + std::to_string(i));
        container->SetParent(AbsQuantTypeGroupBox);
        container->SetLeft(79);
        container->SetTop(top);
        container->SetSetupInfo(info.get());
        button->SetChecked(i == chosen);
        container->SetAllowEdit(i == chosen);
        FSetupContainers.push_back(container);
        top += container->Height();
    }
    // The box now ends 8 below the last container, so the boxes under it have to be placed anew.
    AbsQuantTypeGroupBox->SetHeight(top + 8);
    PlaceGroupBoxes();
    const bool multiTarget = setup->GetMultiTarget();
    rbByTarget->SetChecked(multiTarget);
    rbByFilterCombination->SetChecked(!multiTarget);
    // Everything other than rtExternal shows as In-Run, including rtNotSet, which a later transfer
    // therefore stores as rtInternal.
    const bool external = setup->GetReferenceType() == rtExternal;
    rbExternal->SetChecked(external);
    rbInRun->SetChecked(!external);
    btnExtRef->SetEnabled(rbExternal->Checked());
    // All four are cleared first because prNone checks none of them and an earlier choice would
    // otherwise remain. prNotSet is shown as One To One and so becomes prOneToOne on transfer.
    for (BasePanes::TRadioButton* b : {rbOneToOne, rbAllToAll, rbAllToMean, rbMeanToAll}) b->SetChecked(false);
    switch (setup->GetPairingRule()) {
    case prOneToOne:
    case prNotSet: rbOneToOne->SetChecked(true); break;
    case prAllToAll: rbAllToAll->SetChecked(true); break;
    case prAllToMean: rbAllToMean->SetChecked(true); break;
    case prMeanToAll: rbMeanToAll->SetChecked(true); break;
    case prNone: break;
    }
    const bool useExternal = setup->GetUseExternalStdCurve();
    rbStdExt->SetChecked(useExternal);
    rbStdEff->SetChecked(!useExternal);
}

// Opens the clicked type's container for editing, locks the others and stores the type at once,
// because CanClose, OkToClose and DoTransferToObject all read the type from the setup rather than
// from the buttons.
void TRelQuantSetup::AnalysisClick(Rtl::TObject* sender) {
    auto* button = dynamic_cast<BasePanes::TRadioButton*>(sender);
    Intf<IRelQuantSetup> setup = GetSetup();
    if (!button || !setup) return;
    const auto index = static_cast<std::size_t>(button->Tag - 1);
    for (std::size_t i = 0; i < FSetupContainers.size(); ++i) FSetupContainers[i]->SetAllowEdit(i == index);
    // The list is fetched again here, so the index from the button is checked against its present
    // count before use.
    Intf<IAnalysisTypeList> valid = setup->GetValidAnalysisTypes();
    if (index < static_cast<std::size_t>(CountOf(valid.get())))
        setup->SetAnalysisType(valid->GetItemsImpl(static_cast<std::int32_t>(index)).get());
}

// Serves both reference buttons and therefore reads the state of rbExternal instead of the sender.
// Going back to In-Run disables "..." but keeps the experiment already chosen.
void TRelQuantSetup::ReferenceClick(Rtl::TObject*) { btnExtRef->SetEnabled(rbExternal->Checked()); }

// External standards are matched by target name, so that option is open only while analyses are
// created by target name.
void TRelQuantSetup::CreateByClick(Rtl::TObject*) { rbStdExt->SetEnabled(rbByTarget->Checked()); }

// Only holds the choice; the setup sees it when DoTransferToObject runs with Select External
// checked.
void TRelQuantSetup::SetExternalReference(BaseModel::IEMExperiment* experiment, BaseModel::ISampleSubset* subset,
                                          std::int32_t programNo) {
    FExternalExperiment = experiment;
    FExternalSubset = subset;
    FExternalProgramNo = programNo;
}

// The fields are replaced only when the selection reports success; otherwise the earlier choice
// stays.
void TRelQuantSetup::btnExtRefClick(Rtl::TObject*) {
    Intf<BaseModel::IEMExperiment> experiment;
    Intf<BaseModel::ISampleSubset> subset;
    std::int32_t programNo = -1;
    if (SelectExternalRef(GetExpApp().get(), experiment, subset, programNo))
        SetExternalReference(experiment.get(), subset.get(), programNo);
}

// Writes the controls into the setup in a fixed order: type settings, target mode, reference,
// pairing rule and standard curve. Without a setup only the base class transfer takes place.
void TRelQuantSetup::DoTransferToObject() {
    BasePanes::TExpChildPane::DoTransferToObject();
    Intf<IRelQuantSetup> setup = GetSetup();
    if (!setup) return;
    UiKit::TBusyCursor busy;
    if (Intf<IAnalysisType> type = setup->GetAnalysisType())
        if (Intf<AnalysisModel::IProgramSetupInfo> analysisSetup = setup->GetAnalysisSetup()) {
            Intf<IAnalysisTypeList> valid = setup->GetValidAnalysisTypes();
            // FSetupInfos was filled in the order of the valid types, so the position of the
            // current type also finds its edited info. The second bound guards against a list that
            // has grown since the rows were built.
            for (std::int32_t i = 0; i < CountOf(valid.get()) && static_cast<std::size_t>(i) < FSetupInfos.size(); ++i)
                if (valid->GetItemsImpl(i) == type) {
                    // Assign copies the edited values into the info the setup already holds, so
                    // the setup keeps its own object.
                    auto* target = dynamic_cast<Rtl::TPersistent*>(Rtl::As<BaseStore::IEMRoot>(analysisSetup)->GetObject());
                    auto* source = dynamic_cast<Rtl::TPersistent*>(
                        Rtl::As<BaseStore::IEMRoot>(FSetupInfos[static_cast<std::size_t>(i)])->GetObject());
                    if (target && source) target->Assign(source);
                    break;
                }
        }
    setup->SetMultiTarget(rbByTarget->Checked());
    if (rbInRun->Checked()) {
        setup->SetReferenceType(rtInternal);
    } else if (rbExternal->Checked()) {
        setup->SetReferenceType(rtExternal);
        Intf<BaseModel::IExperimentDataSource> data = FExternalExperiment ? FExternalExperiment->ExportData() : nullptr;
        Intf<BaseModel::ISampleSubset> subset;
        // The chosen subset is not passed on itself: the subset of the same name is looked up in
        // the exported data, and the first match wins. Without a chosen subset the list stays null
        // and the loop is skipped, so the empty name is never compared.
        Intf<BaseStore::IEMList> subsets = data && FExternalSubset ? data->GetSubsets() : nullptr;
        const std::string wanted = NameOf(FExternalSubset.get());
        for (std::int32_t i = 0; subsets && i < subsets->GetCount() && !subset; ++i)
            if (NameOf(subsets->GetItems(i).get()) == wanted)
                subset = Rtl::Supports<BaseModel::ISampleSubset>(subsets->GetItems(i));
        setup->SetReferenceData(data.get());
        setup->SetReferenceSubset(subset.get());
        setup->SetReferenceProgramNo(FExternalProgramNo);
    } else {
        setup->SetReferenceType(rtNotSet);
    }
    // With no pairing button checked, as after prNone, the chain ends in an EBaseAnalysis with
    // code 7124 and the standard curve choice below is not written.
    if (rbOneToOne->Checked()) setup->SetPairingRule(prOneToOne);
    else if (rbAllToAll->Checked()) setup->SetPairingRule(prAllToAll);
    else if (rbAllToMean->Checked()) setup->SetPairingRule(prAllToMean);
    else if (rbMeanToAll->Checked()) setup->SetPairingRule(prMeanToAll);
    else throw AnalysisModel::EBaseAnalysis(PairingRuleNotSet, PairingRuleNotSetError, BaseRuntime::NelkoES_Warning);
    setup->SetUseExternalStdCurve(rbStdExt->Checked());
}

// Returns false before transferring anything when no type is set. The exception for a missing
// pairing rule is not caught here and reaches the caller.
bool TRelQuantSetup::OkToClose() {
    Intf<IRelQuantSetup> setup = GetSetup();
    if (!setup || !setup->GetAnalysisType()) return false;
    DoTransferToObject();
    return setup->IsValid();
}

// Changes nothing in the setup; the reason is emptied first, so it holds text only when the result
// is false.
bool TRelQuantSetup::CanClose(std::string& reason) {
    reason.clear();
    Intf<IRelQuantSetup> setup = GetSetup();
    if (!setup || !setup->GetAnalysisType()) {
        reason = NoAnalysisType;
        return false;
    }
    // Select External needs an experiment picked in this pane, but this is asked only once the
    // setup has an analysis setup.
    if (setup->GetAnalysisSetup() && rbExternal->Checked() && !FExternalExperiment) {
        reason = NoExternalReference;
        return false;
    }
    return true;
}

namespace {
// Constructing these two objects during static initialization does the registering, so they are
// needed although no code refers to them.
const Rtl::TClassRegistrar RegisterSetupPaneClass(TRelQuantSetup::StaticClass());
const BaseViews::TPaneClassRegistrar RegisterSetupPane(UiKit::ComponentClass<TRelQuantSetup>(), SetupPaneKey,
                                                       "Rel Quant");
} // namespace

} // namespace RelQuantPanes
