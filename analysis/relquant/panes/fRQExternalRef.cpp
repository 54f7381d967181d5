/*
 * Lets the user pick a reference experiment in a tree and then one subset and one program found in
 * the experiment's stored XML summary. SelectExternalRef runs the dialog: SetApplication attaches
 * a filtered navigator, a selection change reads the new summary into the two boxes, CanClickOK
 * checks the choices and DoApplyChanges resolves them. The boxes carry each entry's index in the
 * summary's full list, not its place in the box, and that index finds the subset and is returned
 * for the program. SetApplication has to run before the dialog is shown, and ReleaseNavigator
 * undoes what it attached.
 */
#include "analysis/relquant/panes/fRQExternalRef.h"

#include "app/basepanes/fExpModelPanes.h"
#include "model/intDUDuvModel.h"
#include "model/samples/impEMExperiment.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeView.h"
#include "platform/rtl/Owned.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/intZDNavigator.h"
#include "ui/viewkit/CUIControls.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <memory>

namespace RelQuantPanes {

using Rtl::Intf;

namespace fRQExternalRef {

namespace {
// The three deleters let std::unique_ptr release libxml2's objects with the matching free
// function, also when an early return or an exception leaves the scope.
struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct TObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

void NoMessages(void*, const char*, ...) {}

// The first error of a parse (the one that stopped it; libxml2 goes on reporting what follows from it).
struct TFirstError {
    bool Set = false;
    int Code = 0, Line = 0, Column = 0;
    std::string File, Message;
};
// The data pointer is the one given to xmlSetStructuredErrorFunc. The strings are copied because
// the error record belongs to the library, and file and message may be null.
void KeepFirst(void* data, xmlError* error) {
    auto* first = static_cast<TFirstError*>(data);
    if (first->Set || !error) return;
    first->Set = true;
    first->Code = error->code;
    first->Line = error->line;
    // For parser errors libxml2 keeps the column in int2.
    first->Column = error->int2;
    first->File = error->file ? error->file : "";
    first->Message = error->message ? error->message : "";
}

// xmlNodeGetContent returns a new copy that has to be released with xmlFree. A null node or null
// content gives an empty string.
std::string Text(xmlNode* node) {
    xmlChar* content = node ? xmlNodeGetContent(node) : nullptr;
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The contributing nodes of the path: those whose parent has a child the condition finds.
std::vector<TSummaryItem> Contributing(xmlXPathContext* context, xmlNode* from, const char* path, const char* condition) {
    // Index counts all nodes the path finds, before the condition drops any. With subsets A, B and
    // C of which A and C are marked, the result is {A, 0} and {C, 2}, and DoApplyChanges later
    // uses the 2 to fetch C.
    std::vector<TSummaryItem> items;
    context->node = from;
    std::unique_ptr<xmlXPathObject, TObjectFree> nodes(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context));
    if (!nodes || !nodes->nodesetval) return items;
    for (int i = 0; i < nodes->nodesetval->nodeNr; ++i) {
        xmlNode* node = nodes->nodesetval->nodeTab[i];
        if (!node->parent) continue;
        // The condition is a relative path, so the context node moves to the parent and the
        // children beside the found node are tested.
        context->node = node->parent;
        std::unique_ptr<xmlXPathObject, TObjectFree> found(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(condition), context));
        if (found && found->nodesetval && found->nodesetval->nodeNr > 0) items.push_back({Text(node), i});
    }
    return items;
}

// The parse error in seven lines; the failing line's text and its byte offset are taken from the summary itself.
[[noreturn]] void RaiseParseError(const std::string& summary, const TFirstError& error) {
    std::size_t start = 0;
    for (int l = 1; l < error.Line && start != std::string::npos; ++l) {
        start = summary.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    std::string source;
    std::size_t offset = 0;
    if (error.Line > 0 && start != std::string::npos) {
        source = summary.substr(start, summary.find('\n', start) - start);
        offset = start + static_cast<std::size_t>(error.Column > 0 ? error.Column - 1 : 0);
    }
    throw ESummaryParser(Core::Format(ParseErrorFormat, {error.Code, error.File, Rtl::TrimRight(error.Message),
                                                         Rtl::TrimRight(source), error.Line, error.Column,
                                                         static_cast<std::int64_t>(offset)}),
                         ParseError, BaseRuntime::NelkoES_Warning);
}
} // namespace

// Both lists are emptied first, so a failed parse leaves nothing of an earlier experiment in them.
// Well-formed XML with another root element gives two empty lists, since both paths start at
// /Experiment.
void ReadSummary(const std::string& summaryXml, std::vector<TSummaryItem>& subsets, std::vector<TSummaryItem>& programs) {
    subsets.clear();
    programs.clear();
    // The parser's own complaints go into the exception, not to the standard error output.
    xmlGenericErrorFunc previous = xmlGenericError;
    // libxml2 keeps its handlers in state shared with other users of the library, so the generic
    // one is saved here and put back before RaiseParseError can throw.
    void* previousContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &NoMessages);
    TFirstError first;
    xmlSetStructuredErrorFunc(&first, &KeepFirst);
    std::unique_ptr<xmlDoc, TDocFree> doc(xmlReadMemory(summaryXml.data(), static_cast<int>(summaryXml.size()), nullptr,
                                                        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(previousContext, previous);
    if (!doc) RaiseParseError(summaryXml, first);
    xmlNode* element = nullptr;
    // Comments or processing instructions may stand before the root, so the first child that is an
    // element is taken.
    for (xmlNode* node = doc->children; node && !element; node = node->next)
        if (node->type == XML_ELEMENT_NODE) element = node;
    std::unique_ptr<xmlXPathContext, TContextFree> context(xmlXPathNewContext(doc.get()));
    if (!element || !context) return;
    subsets = Contributing(context.get(), element, SubsetsPath, ForAnalysisPath);
    programs = Contributing(context.get(), element, ProgramsPath, QuantificationPath);
}

} // namespace fRQExternalRef

namespace {
UiKit::TLabel* NewLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name, const std::string& caption,
                        int left, int top) {
    auto* label = Rtl::New<UiKit::TLabel>(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(left, top, 220, 16);
    label->SetCaption(caption);
    return label;
}

// Opens the item one level in its view.
void Expand(UiKit::TTreeNode* item) {
    // The widget's items carry their TTreeNode pointer under Qt::UserRole, so the match is found
    // by comparing it over the whole tree.
    auto* tree = static_cast<QTreeWidget*>(item->TreeView()->Widget());
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<void*>() == item) (*it)->setExpanded(true);
}

// The object value of a line is the item's summary index, so leaving out unnamed items does not
// shift the others: items 0 (unnamed) and 1 (named) give a single line with the value 1.
void Fill(ViewKit::TComboBox* box, const std::vector<fRQExternalRef::TSummaryItem>& items) {
    box->Clear();
    for (const fRQExternalRef::TSummaryItem& item : items)
        if (!item.Text.empty()) box->AddItem(item.Text, item.Index);
    if (box->ItemCount() > 0) box->SetItemIndex(0);
}
} // namespace

TRQExternalRef::TRQExternalRef(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("RQExternalRef");
    SetCaption(fRQExternalRef::Caption);
    SetClientSize(560, 420);
    lblSelectExperiment = NewLabel(this, this, "lblSelectExperiment", "Select Reference Experiment", 8, 8);
    TreePane = Rtl::New<BasePanes::TExpTreePane>(this);
    TreePane->SetName("TreePane");
    TreePane->SetParent(this);
    TreePane->SetBounds(8, 28, 290, 340);
    TreePane->pnlTitle->SetVisible(false);
    // The tree only selects: no template buttons, actions or menus of its own.
    TreePane->pnlBottom->SetVisible(false);
    TreePane->SetVisible(false);
    lblSelected = NewLabel(this, this, "lblSelected", "Selected Experiment:", 310, 28);
    lblExpName = NewLabel(this, this, "lblExpName", "", 310, 48);
    lblSubset = NewLabel(this, this, "lblSubset", "Select Subset", 310, 80);
    CUICBSubset = Rtl::New<ViewKit::TComboBox>(this);
    CUICBSubset->SetName("CUICBSubset");
    CUICBSubset->SetParent(this);
    CUICBSubset->SetBounds(310, 100, 240, 22);
    lblPrograms = NewLabel(this, this, "lblPrograms", "Select Program", 310, 132);
    CUICBPrograms = Rtl::New<ViewKit::TComboBox>(this);
    CUICBPrograms->SetName("CUICBPrograms");
    CUICBPrograms->SetParent(this);
    CUICBPrograms->SetBounds(310, 152, 240, 22);
}

TRQExternalRef::~TRQExternalRef() { ReleaseNavigator(); }

// Detaches the handlers while the tree pane still exists; the destructor's second call then finds
// both references nil.
void TRQExternalRef::BeforeDestruction() {
    ReleaseNavigator();
    BasePanes::TBaseModalDlg::BeforeDestruction();
}

// Both handlers are bound to this dialog, so a navigator that lives on elsewhere must not keep
// them. The selection handler goes first, so that detaching the tree cannot call back into the
// dialog.
void TRQExternalRef::ReleaseNavigator() {
    if (FNavigator) {
        FNavigator->RemoveSelectedChangedHandler(
            BaseViews::TSelectionChangedEvent::Bind<&TRQExternalRef::HandleSelectionChanged>(this));
        if (TreePane) TreePane->SetNavigator(nullptr);
        if (FNavigatorRoot) FNavigatorRoot->RemoveNavigator(FNavigator.get());
        FNavigator->SetOnPassQuery({});
    }
    FNavigator = nullptr;
    FNavigatorRoot = nullptr;
}

void TRQExternalRef::SetApplication(BaseViews::IEMApplication* value) {
    ReleaseNavigator();
    FApplication = value;
    FExperiment = nullptr;
    FSubset = nullptr;
    FProgramNo = -1;
    Intf<BaseViews::IViTreeNode> root = FApplication ? FApplication->GetRoot() : nullptr;
    if (!root) return;
    FNavigatorRoot = root;
    FNavigator = root->CreateNavigator();
    // The filter and the handler are attached before the tree pane receives the navigator, so its
    // first fill already goes through HandlePassQuery.
    FNavigator->SetOnPassQuery(BaseViews::TViTreeQueryEvent::Bind<&TRQExternalRef::HandlePassQuery>(this));
    FNavigator->AddSelectedChangedHandler(
        BaseViews::TSelectionChangedEvent::Bind<&TRQExternalRef::HandleSelectionChanged>(this));
    FNavigator->SetAutoLoadChildren(true);
    FNavigator->SetLogNavigation(true);
    TreePane->SetCanMove(false);
    TreePane->SetCanCopy(false);
    TreePane->SetNavigator(FNavigator.get());
    TreePane->DoTransferFromObject();
    if (Intf<BaseViews::IEMTreeNode> home = FApplication->GetUserHome()) {
        FNavigator->MoveTo(home.get());
        if (UiKit::TTreeNode* item = TreePane->ItemOf(home.get())) Expand(item);
    }
    lblExpName->SetCaption("");
    CUICBSubset->Clear();
    CUICBPrograms->Clear();
    TreePane->SetVisible(true);
}

// The order of the tests matters: a system folder is shown only at the top level, and a nested one
// is refused here before the readable-folder test could let it through.
bool TRQExternalRef::HandlePassQuery(BaseViews::IViTreeNavigator*, BaseViews::IViTreeNode* node) {
    Intf<BaseViews::IEMTreeNode> em =
        node ? Rtl::Supports<BaseViews::IEMTreeNode>(Intf<BaseViews::IViTreeNode>(node)) : nullptr;
    if (!em) return false;
    if (em->GetObjCategory() == "Experiment") return true;
    if (em->GetIsSystemFolder()) return !em->GetParent();
    if (em->GetIsFolder()) return em->GetNodeReadable() != BaseViews::nrNo;
    return false;
}

void TRQExternalRef::HandleSelectionChanged(BaseViews::IViTreeNavigator*, BaseViews::IViTreeNode*,
                                            BaseViews::IViTreeNode* next) {
    // The old choices are dropped before the new node is examined, so an early return or an
    // exception from ReadSummary leaves a state that CanClickOK refuses, even if the boxes still
    // list former entries.
    lblExpName->SetCaption("");
    CUICBSubset->SetItemIndex(-1);
    CUICBPrograms->SetItemIndex(-1);
    Intf<BaseViews::IEMTreeNode> em =
        next ? Rtl::Supports<BaseViews::IEMTreeNode>(Intf<BaseViews::IViTreeNode>(next)) : nullptr;
    if (!em || em->GetObjCategory() != "Experiment") return;
    lblExpName->SetCaption(em->GetName());
    Intf<BaseStore::IFolderEntry> entry = em->GetFolderEntry();
    Intf<BaseStore::IObjectEntry> object = entry ? Rtl::Supports<BaseStore::IObjectEntry>(entry) : nullptr;
    const std::string summary = object ? object->GetSummary() : std::string();
    if (summary.empty()) {
        CUICBSubset->Clear();
        CUICBPrograms->Clear();
        BaseViews::intZDReport::SilentError(static_cast<std::int32_t>(fRQExternalRef::NoSummaryError), BaseRuntime::NelkoES_Info,
                                 fRQExternalRef::NoSummaryText);
        return;
    }
    std::vector<fRQExternalRef::TSummaryItem> subsets, programs;
    fRQExternalRef::ReadSummary(summary, subsets, programs);
    Fill(CUICBSubset, subsets);
    Fill(CUICBPrograms, programs);
}

bool TRQExternalRef::CanClickOK(std::string& reason) {
    if (!BasePanes::TBaseModalDlg::CanClickOK(reason)) return false;
    if (lblExpName->Caption().empty()) reason = "No Experiment Selected";
    else if (CUICBSubset->ItemIndex() < 0) reason = "No Subset Selected";
    else if (CUICBPrograms->ItemIndex() < 0) reason = "No Program Selected";
    else return true;
    return false;
}

// Relies on CanClickOK having passed, since an ItemIndex of -1 is not tested here.
bool TRQExternalRef::DoApplyChanges() {
    UiKit::TBusyCursor busy;
    FProgramNo = static_cast<std::int32_t>(CUICBPrograms->Objects(CUICBPrograms->ItemIndex()));
    Intf<BaseViews::IViTreeNode> selected = FNavigator ? FNavigator->GetSelected() : nullptr;
    Intf<BaseViews::IEMTreeNode> node = selected ? Rtl::Supports<BaseViews::IEMTreeNode>(selected) : nullptr;
    Intf<Rtl::IInterface> target = node ? node->GetTargetObj() : nullptr;
    FExperiment = target ? Rtl::Supports<BaseModel::IEMExperiment>(target) : nullptr;
    Intf<BaseModel::IExperimentDataSource> data =
        FExperiment ? Rtl::Supports<BaseModel::IExperimentDataSource>(FExperiment) : nullptr;
    Intf<BaseStore::IEMList> list = data ? data->GetSubsets() : nullptr;
    const auto index = static_cast<std::int32_t>(CUICBSubset->Objects(CUICBSubset->ItemIndex()));
    // The index comes from the summary but the list from the experiment itself, so it is checked
    // against the list's count; outside it the subset becomes nil.
    Intf<BaseStore::IEMRoot> subset = list && index >= 0 && index < list->GetCount() ? list->GetItems(index) : nullptr;
    FSubset = subset ? Rtl::Supports<BaseModel::ISampleSubset>(subset) : nullptr;
    return true;
}

bool SelectExternalRef(BaseViews::IEMApplication* application, Intf<BaseModel::IEMExperiment>& experiment,
                       Intf<BaseModel::ISampleSubset>& subset, std::int32_t& programNo) {
    // The three results are written only after OK and keep their former values otherwise.
    // Experiment and subset can be nil even with true, when DoApplyChanges could not resolve them.
    Rtl::TOwned<TRQExternalRef> dialog(Rtl::New<TRQExternalRef>());
    dialog->SetApplication(application);
    if (dialog->ShowModal() != BasePanes::mrOk) return false;
    experiment = dialog->GetExperiment();
    subset = dialog->GetSubset();
    programNo = dialog->GetProgramNo();
    return true;
}

} // namespace RelQuantPanes
