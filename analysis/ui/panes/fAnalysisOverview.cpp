// The analysis overview: the types to create and the analyses to open, side by side, sized to their contents.

#include "analysis/ui/panes/fAnalysisOverview.h"

#include "analysis/ui/panes/impZDAnalysisGUI.h"
#include "foundation/base/strings/zvUtils.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace AnalysisPanes {

using Rtl::Intf;

namespace {

// The one-column lists show no header.
void HideHeader(UiKit::TTreeList* list) {
    if (auto* view = list->Widget()->findChild<QTreeView*>()) view->setHeaderHidden(true);
}

// Builds a read-only list with one column that draws its rows from data. The list keeps using that
// pointer, so the rows must outlive it or be detached with SetData(nullptr), as BeforeDestruction
// does.
UiKit::TTreeList* NewOneColumnList(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name,
                                   const char* column, UiKit::ITreeListData* data) {
    auto* list = Rtl::New<UiKit::TTreeList>(owner);
    list->SetName(name);
    list->SetParent(parent);
    list->SetBounds(8, 20, 176, 120);
    UiKit::TTreeListColumn c;
    c.FieldName = column;
    c.ReadOnly = true;
    list->AddColumn(c);
    list->ReadOnly = true;
    list->SetData(data);
    HideHeader(list);
    return list;
}

// Adding and removing the list handler both go through here, so that they name the same method and
// object.
BaseStore::TModificationEvent ListHandlerOf(TfrmAnalysisOverview* overview) {
    return BaseStore::TModificationEvent::Bind<&TfrmAnalysisOverview::handleAnalysisListChange>(overview);
}

} // namespace

// Builds two boxes side by side: types to create on the left, analyses to open on the right.
// InitPane fills FTypeRows from the type list, and SyncAnalysisList fills FAnalysisRows and FItems
// from the analysis list. Each row stores an index that the click handlers use to find the type or
// analysis again. The bounds given here are only starting values, since updateGroupBoxSizes fits
// the boxes to their contents.
TfrmAnalysisOverview::TfrmAnalysisOverview(Rtl::TComponent* owner) : TExpChildListOverview(owner) {
    SetTitle("Analysis Overview");
    gbNewAnalysis = Rtl::New<ViewKit::TCUIGroupBox>(this);
    gbNewAnalysis->SetName("gbNewAnalysis");
    gbNewAnalysis->SetParent(pnlBody);
    gbNewAnalysis->SetBounds(4, 4, 184, 148);
    gbNewAnalysis->SetCaption("Create New Analysis");
    pnlAnalysisTypes = Rtl::New<UiKit::TPanel>(this);
    pnlAnalysisTypes->SetName("pnlAnalysisTypes");
    pnlAnalysisTypes->SetParent(gbNewAnalysis);
    pnlAnalysisTypes->SetBounds(12, 20, 160, 120);
    tlCreateNewAnalysis = NewOneColumnList(this, gbNewAnalysis, "tlCreateNewAnalysis", "tlcAnalysisType", &FTypeRows);
    tlCreateNewAnalysis->OnClick = [this](UiKit::TTreeList* sender) { doCreateClick(sender); };
    lblNoAddAnalysisReason = Rtl::New<UiKit::TLabel>(this);
    lblNoAddAnalysisReason->SetName("lblNoAddAnalysisReason");
    lblNoAddAnalysisReason->SetParent(gbNewAnalysis);
    lblNoAddAnalysisReason->SetBounds(12, 20, 160, 16);
    // The label shares the place of the type list; SetNoAddReason shows one and hides the other.
    lblNoAddAnalysisReason->SetVisible(false);
    // The reasons wrap word by word within the label's width (its height is sized to the lines they take).
    if (auto* label = qobject_cast<QLabel*>(lblNoAddAnalysisReason->Widget())) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    gbExistingAnalyses = Rtl::New<ViewKit::TCUIGroupBox>(this);
    gbExistingAnalyses->SetName("gbExistingAnalyses");
    gbExistingAnalyses->SetParent(pnlBody);
    gbExistingAnalyses->SetBounds(196, 4, 184, 148);
    gbExistingAnalyses->SetCaption("Open Existing Analysis");
    tlExistingAnalyses =
        NewOneColumnList(this, gbExistingAnalyses, "tlExistingAnalyses", "tlcExistingAnalysis", &FAnalysisRows);
    tlExistingAnalyses->OnClick = [this](UiKit::TTreeList* sender) { handleExistingOpen(sender); };
    // Stays hidden until SyncAnalysisList finds at least one analysis.
    gbExistingAnalyses->SetVisible(false);
    pnlBody->OnResize = [this](Rtl::TObject* sender) { pnlBodyResize(sender); };
}

void TfrmAnalysisOverview::BeforeDestruction() {
    // Cleared first, so that a resize during teardown does not run updateGroupBoxSizes.
    pnlBody->OnResize = nullptr;
    // The lists show rows of this object and go after it with its components: they must not ask for them any more.
    tlCreateNewAnalysis->SetData(nullptr);
    tlExistingAnalyses->SetData(nullptr);
    TExpChildListOverview::BeforeDestruction();
}

// Replaces the types offered. A null list, or one that is no IEMList, leaves the box without rows.
void TfrmAnalysisOverview::InitPane(BaseModel::IAnalysisTypeList* types) {
    FTypeList = Intf<BaseModel::IAnalysisTypeList>(types);
    tlCreateNewAnalysis->BeginUpdate();
    FTypeRows.Clear();
    Intf<BaseStore::IEMList> list = types ? Rtl::Supports<BaseStore::IEMList>(FTypeList) : nullptr;
    const std::int32_t count = list ? list->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<BaseModel::IAnalysisType> type = FTypeList->GetItemsImpl(i);
        // The row stores the type's index in FTypeList, which doCreateClick reads back. A missing
        // type still gets a row, with empty text.
        FTypeRows.Add(type ? type->GetDescription() : std::string(), i);
    }
    tlCreateNewAnalysis->Refresh();
    tlCreateNewAnalysis->EndUpdate();
    updateGroupBoxSizes();
}

void TfrmAnalysisOverview::doCreateClick(Rtl::TObject*) {
    const int row = tlCreateNewAnalysis->FocusedRow();
    // A click with no focused row, or before InitPane has supplied types, does nothing.
    if (row < 0 || row >= FTypeRows.RowCount() || !FTypeList) return;
    Intf<BaseModel::IAnalysisType> type =
        FTypeList->GetItemsImpl(static_cast<std::int32_t>(FTypeRows.Data[static_cast<std::size_t>(row)]));
    DoAddItem(type.get());
}

void TfrmAnalysisOverview::handleExistingOpen(Rtl::TObject*) {
    const int row = tlExistingAnalyses->FocusedRow();
    if (row < 0 || row >= FAnalysisRows.RowCount()) return;
    const auto item = static_cast<std::size_t>(FAnalysisRows.Data[static_cast<std::size_t>(row)]);
    // The stored index is checked against FItems before use, so a row without a matching item
    // opens nothing.
    if (item < FItems.size()) DoOpenItem(FItems[item].get());
}

// Moves the modification handler from the old list to the new one. Without the removal, changes in
// a list no longer shown would still rebuild the rows. Either list may be null.
void TfrmAnalysisOverview::ListChanging(BaseStore::IEMList* oldList, BaseStore::IEMList* newList) {
    TExpChildListOverview::ListChanging(oldList, newList);
    if (oldList) oldList->RemoveModifiedHandler(ListHandlerOf(this));
    if (newList) newList->AddModifiedHandler(ListHandlerOf(this));
}

void TfrmAnalysisOverview::ListChanged() {
    TExpChildListOverview::ListChanged();
    SyncAnalysisList();
}

void TfrmAnalysisOverview::handleAnalysisListChange(Rtl::TObject*, BaseStore::IEMRoot*, const std::string&,
                                                    BaseStore::TModificationType) {
    // The kind of change is ignored: whatever happened, the rows are rebuilt from the whole list.
    SyncAnalysisList();
}

// Rebuilds the rows and FItems together, because each row's value is a position in FItems. FItems
// holds references, so the items stay alive while their rows are shown.
void TfrmAnalysisOverview::SyncAnalysisList() {
    tlExistingAnalyses->BeginUpdate();
    // Read before the rows are cleared, as it is put back after the refresh.
    const int focused = tlExistingAnalyses->FocusedRow();
    FAnalysisRows.Clear();
    FItems.clear();
    Intf<BaseStore::IEMList> list = GetList();
    const std::int32_t count = list ? list->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<BaseStore::IEMRoot> item = list->GetItems(i);
        std::string text;
        // An item without a name interface shows the description of its class, and one with
        // neither shows empty text.
        if (Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(item)) text = named->GetName();
        else if (Intf<BaseRuntime::IObjectClass> cls = item ? item->GetObjectClass() : nullptr) text = cls->GetDescription();
        FAnalysisRows.Add(text, static_cast<std::intptr_t>(FItems.size()));
        FItems.push_back(item);
    }
    tlExistingAnalyses->Refresh();
    // Focus returns to the same row number, not to the same analysis. With row 2 focused and only
    // two rows left, the number is out of range and focus is not restored.
    if (focused >= 0 && focused < FAnalysisRows.RowCount()) tlExistingAnalyses->SetFocusedRow(focused);
    gbExistingAnalyses->SetVisible(count > 0);
    tlExistingAnalyses->EndUpdate();
    updateGroupBoxSizes();
}

std::string TfrmAnalysisOverview::GetNoAddReason() { return lblNoAddAnalysisReason->Caption(); }

void TfrmAnalysisOverview::SetNoAddReason(const std::string& value) {
    TExpChildListOverview::SetNoAddReason(value);
    // An unchanged reason needs no new measuring or layout.
    if (value == lblNoAddAnalysisReason->Caption()) return;
    lblNoAddAnalysisReason->SetCaption(value);
    // Fallback sizes, used when the label has no widget or its font reports no usable measure.
    int lineHeight = 16, charWidth = 7;
    if (QWidget* widget = lblNoAddAnalysisReason->Widget()) {
        const QFontMetrics metrics = widget->fontMetrics();
        if (metrics.height() > 0) lineHeight = metrics.height();
        if (metrics.averageCharWidth() > 0) charWidth = metrics.averageCharWidth();
    }
    const int oldWidth = lblNoAddAnalysisReason->Width();
    // The label must hold its longest word on one line, and it never gets narrower. At 7 per
    // character and a width of 160, a word of 30 characters gives 210.
    int width = std::max(oldWidth, static_cast<int>(BaseRuntime::zvUtils::GetLargestWord(value).size()) * charWidth);
    const int lines = BaseRuntime::zvUtils::CountLines(value, width, charWidth);
    // Two characters of slack are added only if the label grew, and after the lines were counted:
    // 210 becomes 224, while the count stays that for 210.
    if (width != oldWidth) width += 2 * charWidth;
    lblNoAddAnalysisReason->SetWidth(width);
    lblNoAddAnalysisReason->SetHeight(std::max(1, lines) * lineHeight);
    // An empty reason brings the type list back. The layout that follows depends on which of the
    // two is visible.
    tlCreateNewAnalysis->SetVisible(value.empty());
    lblNoAddAnalysisReason->SetVisible(!value.empty());
    updateGroupBoxSizes();
}

void TfrmAnalysisOverview::pnlBodyResize(Rtl::TObject*) { updateGroupBoxSizes(); }

void TfrmAnalysisOverview::updateGroupBoxSizes() {
    // Moving and sizing the boxes resizes the body, which calls back here.
    if (FSizing) return;
    // Set before the first size change, so that the resize events it causes return at once; it
    // must be cleared on leaving or no later layout would run.
    FSizing = true;
    const int maxHeight = pnlBody->Height();
    int w = 0, h = 0;
    if (tlCreateNewAnalysis->Visible()) {
        // With the type list showing, the box is fitted to its rows within the height of the body.
        impZDAnalysisGUI::SizeSingleColumnTreeList(gbNewAnalysis, tlCreateNewAnalysis, 0, maxHeight);
        w = gbNewAnalysis->Width();
        h = gbNewAnalysis->Height();
    } else {
        lblNoAddAnalysisReason->SetLeft(4);
        lblNoAddAnalysisReason->SetTop(20);
        // Here the box is sized around the reason instead. A label 160 wide and 32 high gives a
        // box of 172 by 56.
        w = lblNoAddAnalysisReason->Width() + 12;
        h = lblNoAddAnalysisReason->Height() + 24;
        gbNewAnalysis->SetWidth(w);
        gbNewAnalysis->SetHeight(h);
        // The hidden list is kept within the box too; max stops a narrow or low box from giving a
        // negative size.
        tlCreateNewAnalysis->SetWidth(std::max(0, gbNewAnalysis->Width() - (tlCreateNewAnalysis->Left() + 8)));
        tlCreateNewAnalysis->SetHeight(std::max(0, gbNewAnalysis->Height() - (tlCreateNewAnalysis->Top() + 8)));
    }
    pnlAnalysisTypes->SetLeft(lblNoAddAnalysisReason->Left());
    pnlAnalysisTypes->SetTop(lblNoAddAnalysisReason->Top());
    pnlAnalysisTypes->SetWidth(std::max(0, w - 16));
    pnlAnalysisTypes->SetHeight(std::max(0, std::min(pnlAnalysisTypes->Height(), h - 24)));
    // The right box starts 8 beyond the left one, so it can be placed only once w is known. With
    // the left box at 4 and 172 wide, it starts at 184.
    gbExistingAnalyses->SetLeft(gbNewAnalysis->Left() + w + 8);
    impZDAnalysisGUI::SizeSingleColumnTreeList(gbExistingAnalyses, tlExistingAnalyses, 0, maxHeight);
    FSizing = false;
}

namespace {
const Rtl::TClassRegistrar RegisterOverview(TfrmAnalysisOverview::StaticClass());
} // namespace

} // namespace AnalysisPanes
