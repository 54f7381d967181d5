/*
 * Offers the user a lazily loaded tree of folders and experiments and returns the experiment
 * picked there. Initialize takes the analysis's channels, creates a navigator on the application's
 * root and fills the tree; opening a folder reads its children through Unfold and FillTree. A node
 * passes HandlePassQuery before it is shown, and for an experiment that means parsing its summary
 * XML and comparing channels. Tree items carry a number into FShown and FRead, so the two vectors
 * and the items must be built and dropped together. The dialog wraps the pane, and its channels
 * must be set before Initialize because the filter runs while the tree fills.
 */
#include "analysis/endpointgeno/panes/fEndptGenoExtExpSetup.h"

#include "persistence/intZDPersistence.h"
#include "platform/core/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/uZDTreeView.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QObject>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <memory>

namespace EndpointGenoPanes {

using Rtl::Intf;

namespace uSummaryCheck {

namespace {
// These deleters let the libxml2 objects be released on every exit, including the exceptions
// thrown while a summary is read.
struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct TObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
using TDoc = std::unique_ptr<xmlDoc, TDocFree>;
using TContext = std::unique_ptr<xmlXPathContext, TContextFree>;
using TResult = std::unique_ptr<xmlXPathObject, TObjectFree>;

// The nodes the path finds from the node (the document when nil), in document order.
std::vector<xmlNode*> Select(xmlXPathContext* context, const char* path, xmlNode* from) {
    // The evaluation starts at this node, so a relative path such as FormatChannelsPath searches
    // below the given format only. The context keeps the node after the call, so each call sets it
    // anew.
    context->node = from;
    TResult result(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context));
    std::vector<xmlNode*> nodes;
    // An evaluation error gives no result object and an empty match may give no node set; both end
    // as an empty vector. The nodes belong to the document and outlive the result freed here.
    if (result && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) nodes.push_back(result->nodesetval->nodeTab[i]);
    return nodes;
}

std::string Text(xmlNode* node) {
    if (!node) return {};
    // libxml2 allocates this string for the caller, so it is copied into the std::string before
    // xmlFree releases it.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The text of the first node the path finds from the node; empty when it finds none.
std::string TextAt(xmlXPathContext* context, const char* path, xmlNode* from) {
    std::vector<xmlNode*> nodes = Select(context, path, from);
    return nodes.empty() ? std::string() : Text(nodes.front());
}

void NoMessages(void*, const char*, ...) {}
} // namespace

// Each step of the chain may yield nil, for a node that is no IEMTreeNode, has no folder entry or
// whose entry is no object entry. The result is then the empty string, which CorrectChannels
// treats as a refusal.
std::string GetEntrySummaryXML(BaseViews::IViTreeNode* node) {
    Intf<BaseViews::IEMTreeNode> em = node ? Rtl::Supports<BaseViews::IEMTreeNode>(Intf<BaseViews::IViTreeNode>(node))
                                           : nullptr;
    Intf<BaseStore::IFolderEntry> entry = em ? em->GetFolderEntry() : nullptr;
    Intf<BaseStore::IObjectEntry> object = entry ? Rtl::Supports<BaseStore::IObjectEntry>(entry) : nullptr;
    return object ? object->GetSummary() : std::string();
}

void RaiseSummaryParseError(const _xmlError* error) {
    if (!error) error = xmlGetLastError();
    // libxml2 ends its messages with a line break, which would split the formatted text before the
    // srcText field.
    const std::string reason = error && error->message ? Rtl::TrimRight(error->message) : std::string();
    const std::string url = error && error->file ? error->file : "";
    const std::string source = error && error->str1 ? error->str1 : "";
    // The seven values must keep the order of the placeholders in ParseErrorFormat. For parser
    // errors int2 holds the column, and the file position is always passed as 0. Without any
    // reported error the numbers are 0 and the texts empty.
    throw ESummaryParser(Core::Format(ParseErrorFormat, {error ? error->code : 0, url, reason, source,
                                                         error ? error->line : 0, error ? error->int2 : 0, 0}),
                         7000, BaseRuntime::NelkoES_Error);
}

// Comments, processing instructions and a document type declaration may stand before the root
// element, so the first child of the document is not necessarily the root.
_xmlNode* FindFirstElementNode(_xmlDoc* document) {
    for (xmlNode* node = document ? document->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
}

std::vector<std::string> StoredActiveChannels(const std::string& summaryXml) {
    // The parser's own complaints go into the exception, not to the standard error output.
    xmlGenericErrorFunc previous = xmlGenericError;
    void* previousContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &NoMessages);
    // An error left by an earlier libxml2 call would otherwise be reported as the reason for this
    // parse failing.
    xmlResetLastError();
    TDoc doc(xmlReadMemory(summaryXml.data(), static_cast<int>(summaryXml.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // The previous handler is put back before anything below can throw, since the setting is not
    // private to this function.
    xmlSetGenericErrorFunc(previousContext, previous);
    if (!doc) RaiseSummaryParseError(nullptr);
    std::vector<std::string> channels;
    if (!FindFirstElementNode(doc.get())) return channels;
    // Declared after the document, so it is destroyed first; the context refers to the document
    // and must not outlive it.
    TContext context(xmlXPathNewContext(doc.get()));
    if (!context) return channels;
    const std::vector<xmlNode*> formats = Select(context.get(), DetectionFormatsPath, nullptr);
    xmlNode* format = nullptr;
    // The index takes precedence: once an index node exists the name is not consulted, even if the
    // index is out of range. With two formats, index 1 picks the second, while index 2 fails the
    // range test and the result is empty.
    if (std::vector<xmlNode*> index = Select(context.get(), DefFormatNdxPath, nullptr); !index.empty()) {
        const std::int32_t n = Rtl::StrToInt(Rtl::Trim(Text(index.front())));
        if (n >= 0 && static_cast<std::size_t>(n) < formats.size()) format = formats[static_cast<std::size_t>(n)];
    } else if (std::vector<xmlNode*> name = Select(context.get(), DefFormatNamePath, nullptr); !name.empty()) {
        const std::string wanted = Text(name.front());
        // Names are compared exactly, and of several formats with the same name the first in
        // document order wins.
        for (xmlNode* f : formats)
            if (TextAt(context.get(), FormatNamePath, f) == wanted) {
                format = f;
                break;
            }
    }
    // Without its default format the summary proves nothing.
    if (!format) return channels;
    // Only the exact text "1" counts as active. An active channel with excitation 465 and emission
    // 510 becomes "465-510", the form that CorrectChannels compares with the wavelength
    // description of the analysis's channel.
    for (xmlNode* channel : Select(context.get(), FormatChannelsPath, format))
        if (TextAt(context.get(), ChannelActivePath, channel) == "1")
            channels.push_back(TextAt(context.get(), ChannelExcitationPath, channel) + "-" +
                               TextAt(context.get(), ChannelEmissionPath, channel));
    return channels;
}

} // namespace uSummaryCheck

// ---- TEndptGenoExtExpSetup

namespace {
// The Qt item stores the address of its TTreeNode under Qt::UserRole in column 0; this is the way
// from a Qt signal back to the tree node.
UiKit::TTreeNode* NodeOfQtItem(QTreeWidgetItem* item) {
    return item ? static_cast<UiKit::TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Walks all items of the tree, because the way from a tree node to its Qt item is found only by
// comparing the stored addresses. The result is nil when no item matches, so callers test it.
QTreeWidgetItem* QtItemOf(UiKit::TTreeNode* item) {
    auto* tree = static_cast<QTreeWidget*>(item->TreeView()->Widget());
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeOfQtItem(*it) == item) return *it;
    return nullptr;
}
} // namespace

TEndptGenoExtExpSetup::TEndptGenoExtExpSetup(Rtl::TComponent* owner) : BasePanes::TExpChildPane(owner) {
    SetName("EndptGenoExtExpSetup");
    pnlTitle->SetVisible(false);
    lblExtTitle = Rtl::New<UiKit::TLabel>(this);
    lblExtTitle->SetName("lblSelectTitle");
    lblExtTitle->SetParent(pnlBody);
    lblExtTitle->SetAlign(UiKit::alTop);
    lblExtTitle->SetCaption("Select external experiment for normalization:");
    pnlExtBottom = Rtl::New<UiKit::TPanel>(this);
    pnlExtBottom->SetName("pnlBottom");
    pnlExtBottom->SetParent(pnlBody);
    pnlExtBottom->SetAlign(UiKit::alBottom);
    pnlExtBottom->SetHeight(28);
    cbUseColorComp = Rtl::New<UiKit::TCheckBox>(this);
    cbUseColorComp->SetName("cbUseColorComp");
    cbUseColorComp->SetParent(pnlExtBottom);
    cbUseColorComp->SetBounds(8, 4, 240, 20);
    cbUseColorComp->SetCaption("Use Color Compensation");
    cbUseColorComp->SetChecked(false);
    // A tree that only navigates and selects: no editing, moving, menus or commands of its own.
    TreePane = Rtl::New<BaseViews::TZDTreeView>(this);
    TreePane->SetName("TreePane");
    TreePane->SetParent(pnlBody);
    TreePane->SetAlign(UiKit::alClient);
    // Stays hidden until Initialize has an application root to show.
    TreePane->SetVisible(false);
    auto* tree = static_cast<QTreeWidget*>(TreePane->Widget());
    // A folder is read when the user opens it.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this](QTreeWidgetItem* item) { Unfold(NodeOfQtItem(item)); });
    // Carries the user's choice from Qt to the tree pane and on to the navigator, whose selection
    // is what OkToCloseDetails and GetSelectedExp read. The comparison avoids setting a selection
    // that is already in place. When no item is current, the navigator keeps its selection.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        auto* node = item ? static_cast<UiKit::TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
        if (node && TreePane->Selected() != node) TreePane->SetSelected(node);
        if (Intf<BaseViews::IEMTreeNode> chosen = NodeOf(node); chosen && FNavigator) FNavigator->SetSelected(chosen.get());
    });
}

TEndptGenoExtExpSetup::~TEndptGenoExtExpSetup() { ReleaseNavigator(); }

// Releases the navigator while the object is still complete. The destructor calls ReleaseNavigator
// again, which then finds nil pointers and empty vectors and does nothing more.
void TEndptGenoExtExpSetup::BeforeDestruction() {
    ReleaseNavigator();
    BasePanes::TExpChildPane::BeforeDestruction();
}

void TEndptGenoExtExpSetup::ReleaseNavigator() {
    if (FNavigator) {
        // The handler is bound to this pane, and Navigator() hands the navigator to others who may
        // keep it longer, so the binding is cut before the reference is dropped.
        FNavigator->SetOnPassQuery({});
        // The navigator is taken off the same root that created it, which is why that root is kept
        // beside it.
        if (FNavigatorRoot) FNavigatorRoot->RemoveNavigator(FNavigator.get());
    }
    FNavigator = nullptr;
    FNavigatorRoot = nullptr;
    FShown.clear();
    FRead.clear();
}

Intf<EndpointGenoModel::IEndptGenoSetup> TEndptGenoExtExpSetup::GetSetupInfo() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    return root ? Rtl::Supports<EndpointGenoModel::IEndptGenoSetup>(root) : nullptr;
}

void TEndptGenoExtExpSetup::Initialize() {
    BasePanes::TExpChildPane::Initialize();
    // Channels handed in beforehand win; only without them are they taken from the detection
    // format of the run behind the setup. If any link of that chain is missing, FChannels stays
    // nil and CorrectChannels compares nothing.
    if (!FChannels)
        if (Intf<EndpointGenoModel::IEndptGenoSetup> setup = GetSetupInfo()) {
            Intf<BaseModel::IExperimentDataSource> data = setup->GetExpData();
            Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
            Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
            Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
            Intf<BaseModel::IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
            if (format) FChannels = Rtl::Supports<BaseModel::IChannelList>(format);
        }
    if (!FApplication) FApplication = GetExpApp();
    // The vectors are emptied before the items are removed. A selection signal sent while the tree
    // is cleared then finds its item's number out of range, and NodeOf answers nil.
    ReleaseNavigator();
    TreePane->Clear();
    Intf<BaseViews::IViTreeNode> root = FApplication ? FApplication->GetRoot() : nullptr;
    if (!root) return;
    FNavigatorRoot = root;
    FNavigator = root->CreateNavigator();
    FNavigator->SetOnPassQuery(BaseViews::TViTreeQueryEvent::Bind<&TEndptGenoExtExpSetup::HandlePassQuery>(this));
    FNavigator->SetAutoLoadChildren(true);
    FNavigator->SetLogNavigation(true);
    // The root itself gets no item; its children become the top level of the tree.
    FillTree(nullptr, root.get());
    // The user starts at the home folder, opened one level, seen from the folder above it. Only the folders on the
    // way there are read; every other one is read when the user opens it.
    if (Intf<BaseViews::IEMTreeNode> home = FApplication->GetUserHome()) {
        FNavigator->MoveTo(home.get());
        std::vector<BaseViews::IViTreeNode*> way;
        // Collects the folders from the home folder upwards, leaving out the root because it has
        // no item.
        for (BaseViews::IViTreeNode* n = home.get(); n && n != root.get();) {
            way.push_back(n);
            Intf<BaseViews::IViTreeNode> parent = n->GetParent();
            n = parent.get();
        }
        // Goes from the top down, since a folder's item exists only after its parent was read. For
        // home folder C in B in A, the way is C, B, A and is opened as A, B, C. The explicit
        // Unfold does nothing if the expansion signal already filled the folder.
        for (auto at = way.rbegin(); at != way.rend(); ++at)
            if (UiKit::TTreeNode* item = ItemOf(*at)) {
                if (QTreeWidgetItem* shown = QtItemOf(item)) shown->setExpanded(true);
                Unfold(item);
            }
        TreePane->SetVisible(true);
        if (Intf<BaseViews::IViTreeNode> parent = home->GetParent()) FNavigator->MoveTo(parent.get());
    }
    TreePane->SetVisible(true);
}

void TEndptGenoExtExpSetup::FillTree(UiKit::TTreeNode* parent, BaseViews::IViTreeNode* node) {
    node->LoadChildren();
    std::vector<UiKit::TTreeNode*> folders;
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) {
        Intf<BaseViews::IEMTreeNode> child = Rtl::Supports<BaseViews::IEMTreeNode>(node->GetChildren(i));
        // Applies the same filter that the navigator uses, so the tree and the navigator agree on
        // what passes. For an experiment this parses its summary, so the cost of opening a folder
        // grows with the experiments in it.
        if (!child || child->GetHidden() || !HandlePassQuery(FNavigator.get(), child.get())) continue;
        FShown.push_back(child);
        // FRead must grow in step with FShown. A node that is no folder counts as read from the
        // start, so Unfold leaves it alone.
        FRead.push_back(!child->GetIsFolder());
        // The item's data is the node's number counted from 1, taken after the push: the third
        // node shown gets 3 and is found at FShown[2]. Zero thus remains free to mean no node.
        UiKit::TTreeNode* item = TreePane->AddChild(parent, child->GetName(),
                                                    reinterpret_cast<void*>(static_cast<std::intptr_t>(FShown.size())));
        if (child->GetIsFolder()) folders.push_back(item);
    }
    // A folder not read yet offers to be opened.
    for (UiKit::TTreeNode* folder : folders)
        if (QTreeWidgetItem* shown = QtItemOf(folder)) shown->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TEndptGenoExtExpSetup::Unfold(UiKit::TTreeNode* item) {
    if (!item) return;
    const auto index = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(item->Data()));
    if (index < 1 || index > FShown.size() || FRead[index - 1]) return;
    // Marked before filling, so that a further expansion signal for the same item cannot add the
    // children twice.
    FRead[index - 1] = true;
    // FillTree appends to FShown and may move its storage. The pointer passed here is that of the
    // node itself, which the vector's reference keeps alive, so it stays valid.
    FillTree(item, FShown[index - 1].get());
    if (QTreeWidgetItem* shown = QtItemOf(item))
        shown->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

Intf<BaseViews::IEMTreeNode> TEndptGenoExtExpSetup::NodeOf(UiKit::TTreeNode* item) {
    if (!item) return nullptr;
    const auto index = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(item->Data()));
    return index >= 1 && index <= FShown.size() ? FShown[index - 1] : nullptr;
}

UiKit::TTreeNode* TEndptGenoExtExpSetup::ItemOf(BaseViews::IViTreeNode* node) {
    // Compares the addresses after converting to IViTreeNode, because the same object can have
    // different addresses through different interfaces.
    for (UiKit::TTreeNode* item : TreePane->Nodes())
        if (Intf<BaseViews::IEMTreeNode> shown = NodeOf(item);
            shown && static_cast<BaseViews::IViTreeNode*>(shown.get()) == node)
            return item;
    return nullptr;
}

void TEndptGenoExtExpSetup::SelectNode(BaseViews::IViTreeNode* node) {
    UiKit::TTreeNode* item = ItemOf(node);
    if (item) TreePane->SetSelected(item);
    // The navigator is set even when the node has no item in the tree, for instance because its
    // folder has not been read.
    if (FNavigator && node) FNavigator->SetSelected(node);
}

bool TEndptGenoExtExpSetup::HandlePassQuery(BaseViews::IViTreeNavigator*, BaseViews::IViTreeNode* node) {
    Intf<BaseViews::IEMTreeNode> em =
        node ? Rtl::Supports<BaseViews::IEMTreeNode>(Intf<BaseViews::IViTreeNode>(node)) : nullptr;
    if (!em) return false;
    // An experiment is judged by its channels alone; everything below concerns folders.
    if (em->GetObjCategory() == "Experiment") return CorrectChannels(node);
    if (em->GetNodeReadable() == BaseViews::nrNo || !em->GetIsFolder()) return false;
    // A system folder passes only when it has no parent.
    return !em->GetIsSystemFolder() || !em->GetParent();
}

bool TEndptGenoExtExpSetup::CorrectChannels(BaseViews::IViTreeNode* node) {
    const std::string summary = uSummaryCheck::GetEntrySummaryXML(node);
    if (summary.empty()) return false;
    // The summary is parsed before the channels are looked at, so a malformed one raises
    // ESummaryParser even when FChannels is nil.
    const std::vector<std::string> stored = uSummaryCheck::StoredActiveChannels(summary);
    if (!FChannels) return true;
    // The stored channels must include every active one, and extra ones do no harm. If the
    // analysis uses 465-510 and 533-580, a summary with these and 618-660 passes, but one with
    // 465-510 alone does not. Without active channels every experiment with a summary that can be
    // read passes.
    for (std::int32_t i = 0; i < FChannels->GetActiveCount(); ++i) {
        Intf<BaseModel::IChannel> channel = FChannels->GetActiveItems(i);
        if (!channel) continue;
        if (std::find(stored.begin(), stored.end(), channel->GetWaveLengthsDescription()) == stored.end()) return false;
    }
    return true;
}

bool TEndptGenoExtExpSetup::OkToCloseDetails(std::string& reason) {
    Intf<BaseViews::IViTreeNode> selected = FNavigator ? FNavigator->GetSelected() : nullptr;
    Intf<BaseViews::IEMTreeNode> node =
        selected ? Rtl::Supports<BaseViews::IEMTreeNode>(selected) : nullptr;
    Intf<BaseRuntime::IObjectClass> cls = node ? node->GetObjectClass() : nullptr;
    // The object class decides when the node has one; otherwise the node's own category is used.
    // Without a selection the category is empty and the choice is refused.
    const std::string category = cls ? cls->GetCategory() : node ? node->GetObjCategory() : std::string();
    if (category == "Experiment") return true;
    reason = NoExperimentReason;
    return false;
}

bool TEndptGenoExtExpSetup::OkToClose() {
    std::string reason;
    const bool ok = OkToCloseDetails(reason);
    // The reason is filled only on refusal, so an accepted choice closes without a message.
    if (!reason.empty()) ViewKit::CUIShowMessage(reason, true);
    return ok;
}

Intf<BaseModel::IEMExperiment> TEndptGenoExtExpSetup::GetSelectedExp() {
    Intf<BaseViews::IViTreeNode> selected = FNavigator ? FNavigator->GetSelected() : nullptr;
    Intf<BaseViews::IEMTreeNode> node = selected ? Rtl::Supports<BaseViews::IEMTreeNode>(selected) : nullptr;
    if (!node) return nullptr;
    // The busy cursor lasts until the function returns, which covers loading the target object.
    UiKit::TBusyCursor busy;
    Intf<Rtl::IInterface> target = node->GetTargetObj();
    return target ? Rtl::Supports<BaseModel::IEMExperiment>(target) : nullptr;
}

void TEndptGenoExtExpSetup::DoTransferToObject() {
    // Without a usable selection the setup is handed nil. The temporary reference lives until the
    // call has ended.
    if (Intf<EndpointGenoModel::IEndptGenoSetup> setup = GetSetupInfo()) setup->SetExtExperiment(GetSelectedExp().get());
}

// ---- TEndptGenoExtExpDlg

TEndptGenoExtExpDlg::TEndptGenoExtExpDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("EndptGenoExtExpDlg");
    SetCaption("External Experiment");
    SetClientSize(420, 460);
    pnlExtExpPane = Rtl::New<TEndptGenoExtExpSetup>(this);
    pnlExtExpPane->SetName("pnlExtExpPane");
    pnlExtExpPane->SetParent(this);
    pnlExtExpPane->UiKit::TControl::SetAlign(UiKit::alClient);
}

bool TEndptGenoExtExpDlg::CanClickOK(std::string& reason) {
    // The pane is asked only after the base class agrees, so a reason given by the base is not
    // overwritten.
    return BasePanes::TBaseModalDlg::CanClickOK(reason) && pnlExtExpPane->OkToCloseDetails(reason);
}

bool TEndptGenoExtExpDlg::SelectExtExperiment(Intf<BaseModel::IEMExperiment>& experiment,
                                              BaseModel::IChannelList* channels) {
    // Created without an owner, so this function must free the dialog on both the normal and the
    // exceptional way out.
    auto* dialog = Rtl::New<TEndptGenoExtExpDlg>();
    bool chosen = false;
    try {
        dialog->pnlExtExpPane->SetVisible(true);
        // Must come before Initialize, which would otherwise look for the channels in the setup
        // and filter the tree while filling it.
        dialog->pnlExtExpPane->InitializeChannels(channels);
        dialog->pnlExtExpPane->Initialize();
        if (dialog->ShowModal() == BasePanes::mrOk) {
            Intf<BaseModel::IEMExperiment> selected = dialog->pnlExtExpPane->GetSelectedExp();
            // After OK the object may still turn out to be nil or no experiment; the caller's
            // variable is then left untouched and the result is false. The reference taken here
            // keeps the experiment beyond the dialog's end.
            if (selected) {
                experiment = selected;
                chosen = true;
            }
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return chosen;
}

namespace {
// These objects register the classes from their constructors during static initialisation, so no
// explicit call is needed.
const Rtl::TClassRegistrar RegisterExtExpClasses[] = {
    Rtl::TClassRegistrar(TEndptGenoExtExpSetup::StaticClass()),
    Rtl::TClassRegistrar(TEndptGenoExtExpDlg::StaticClass()),
};
const BaseViews::TPaneClassRegistrar RegisterExtExpPane(UiKit::ComponentClass<TEndptGenoExtExpSetup>(),
                                                        "EndptGenoExtExpSetup", "Endpt Geno");
} // namespace

} // namespace EndpointGenoPanes
