/*
 * Lets the list view and the tree view scroll through separate fat scroll bars with a bevel around
 * the whole. Place compares the size of the content with that of the control, shows or hides each
 * bar and then lays out bars and bevel. UpdateScrollBars carries the content size and the position
 * of the focused or selected entry to the visible bars; ScrollHorizontal and ScrollVertical,
 * handed to MakeParts, carry a bar's position back to the view. The list counts in pixels both
 * ways, while the tree scrolls vertically by rows.
 */
#include "service/packs/cuicontrols/CUIListViews.h"

#include <QFontMetrics>

namespace CUIControls {

using namespace UiKit;

namespace {

template <class C>
const Rtl::TPropertyTable& ViewProperties() {
    // Each instantiation has a static of its own, so the list view and the tree view keep separate
    // tables, each built on first use.
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<C> b;
        b.Property("CUI", &C::GetCUI, &C::SetCUI)
            .Property("Font", &C::Font, &C::SetFont)
            .Property("CUIBevel", &C::CUIBevel, &C::SetCUIBevel)
            .Default(1)
            .Property("CUIScrollBars", &C::CUIScrollBars, &C::SetCUIScrollBars)
            .Default(ssNone)
            .Property("ScrollBarWidth", &C::ScrollBarWidth, &C::SetScrollBarWidth);
        return b.Build();
    }();
    return table;
}

} // namespace

// ---- List view

TTntCUICustomListView::TTntCUICustomListView(Rtl::TComponent* owner) : TCUIScrolledView(owner) {
    SetBounds(0, 0, 121, 97);
    SetBorderStyle(bsNone);
    MakeParts([this](Rtl::TObject* sender) { ScrollHorizontal(sender); },
              [this](Rtl::TObject* sender) { ScrollVertical(sender); });
    Rebuild();
}

const Rtl::TPropertyTable& TTntCUICustomListView::PublishedProperties() { return ViewProperties<TTntCUICustomListView>(); }

// The report style adds up its columns, and the icon styles take the right edge of the furthest
// item. The list style gives 0, which is never wider than the control, so no horizontal bar
// appears.
int TTntCUICustomListView::ColumnsWidth() {
    switch (ViewStyle()) {
    case vsReport: {
        int w = 0;
        for (int c = 0; c < ColumnCount(); ++c) w += ColumnWidth(c);
        return w;
    }
    case vsList: return 0;
    default: {
        int right = 0;
        for (int i = 0; i < ItemCount(); ++i) right = std::max(right, ItemRect(i).Right);
        return right;
    }
    }
}

int TTntCUICustomListView::RowsHeight() {
    if (ItemCount() == 0) return 0;
    // Icons can lie anywhere, so the last one need not be the lowest and all are checked; in the
    // other styles the last item's bottom is enough.
    if (ViewStyle() == vsIcon || ViewStyle() == vsSmallIcon) {
        int bottom = 0;
        for (int i = 0; i < ItemCount(); ++i) bottom = std::max(bottom, ItemRect(i).Bottom);
        return bottom;
    }
    return ItemRect(ItemCount() - 1).Bottom;
}

int TTntCUICustomListView::GetVScrollPos() {
    const int i = ItemFocused();
    if (i < 0) return 0;
    const TEdges r = ItemRect(i);
    // The middle of the focused item: top 40 and bottom 57 give 48.
    return (r.Bottom - r.Top) / 2 + r.Top;
}

bool TTntCUICustomListView::ScrollBarVisible(TScrollBarKind kind) {
    if (IsDesigning() || !Allows(kind)) return false;
    // Content that fits exactly needs no bar.
    return kind == sbHorizontal ? Width() < ColumnsWidth() : Height() < RowsHeight();
}

// The bars keep their own thumb length.
void TTntCUICustomListView::ShowScrollBars() {
    if (!FBars) return;
    if (IsDesigning()) {
        FBars->HideBoth();
        return;
    }
    FBars->Show(ScrollBarVisible(sbHorizontal), ScrollBarVisible(sbVertical));
}

void TTntCUICustomListView::Place() {
    if (!FBars || FBars->Busy()) return;
    ShowScrollBars();
    FBars->Width = ScrollBarWidth();
    FBars->Resize();
    // In the form designer the bevel leaves room for both bars, shown or not.
    if (IsDesigning() && Bevel()) {
        const TRect r = BoundsRect();
        const int s = ScrollBarWidth();
        // Two pixels on each side plus one bar: with a bar width of 16, a 121 by 97 view gets a
        // bevel of 141 by 117.
        Bevel()->SetBounds(r.Left - 2, r.Top - 2, r.Width + s + 4, r.Height + s + 4);
    } else {
        FBars->ResizeBevel(false);
    }
}

void TTntCUICustomListView::UpdateScrollBars() {
    if (HorzScrollBar()->Visible()) TCUIOutsideBars::Update(HorzScrollBar(), ColumnsWidth(), GetHScrollPos());
    if (VertScrollBar()->Visible()) TCUIOutsideBars::Update(VertScrollBar(), RowsHeight(), GetVScrollPos());
}

void TTntCUICustomListView::ScrollHorizontal(Rtl::TObject*) {
    if (!ParentForm()) return;
    // The range is brought up to date before the position is read, and stays at least 1 for an
    // empty list.
    HorzScrollBar()->SetMax(std::max(ColumnsWidth(), 1));
    ScrollTo(HorzScrollBar()->Position(), ScrollY());
}

void TTntCUICustomListView::ScrollVertical(Rtl::TObject*) {
    VertScrollBar()->SetMax(std::max(RowsHeight(), 1));
    // Passing the current ScrollX leaves the horizontal position alone.
    ScrollTo(ScrollX(), VertScrollBar()->Position());
}

// ---- Tree view

TTntCUICustomTreeView::TTntCUICustomTreeView(Rtl::TComponent* owner) : TCUIScrolledView(owner) {
    SetBounds(0, 0, 121, 97);
    SetBorderStyle(bsNone);
    MakeParts([this](Rtl::TObject* sender) { ScrollHorizontal(sender); },
              [this](Rtl::TObject* sender) { ScrollVertical(sender); });
    Rebuild();
}

const Rtl::TPropertyTable& TTntCUICustomTreeView::PublishedProperties() { return ViewProperties<TTntCUICustomTreeView>(); }

void TTntCUICustomTreeView::CreateWnd() {
    TCustomTreeView::CreateWnd();
    Rebuild();
}

void TTntCUICustomTreeView::Rebuild() {
    // While a form is being read the rebuild is put off; Loaded calls it again after the base
    // class has finished.
    if (IsLoading()) return;
    TCUIScrolledView::Rebuild();
}

void TTntCUICustomTreeView::Loaded() {
    TCustomTreeView::Loaded();
    Rebuild();
}

std::vector<TTreeNode*> TTntCUICustomTreeView::VisibleNodes() {
    std::vector<TTreeNode*> shown;
    // Walks depth first and enters only expanded nodes, so an index in the result is the row on
    // screen. An expanded A with children B and C, followed by a root D, gives A, B, C, D; with A
    // collapsed, A and D.
    std::function<void(TTreeNode*)> walk = [&](TTreeNode* node) {
        shown.push_back(node);
        if (!Expanded(node)) return;
        for (int i = 0; i < node->Count(); ++i) walk(node->Item(i));
    };
    for (TTreeNode* node : Nodes())
        if (!node->Parent()) walk(node);
    return shown;
}

int TTntCUICustomTreeView::TextWidthOf(TTreeNode* node) {
    return QFontMetrics(ToQFont(*TCustomTreeView::Font())).horizontalAdvance(QString::fromStdString(node->Text()));
}

int TTntCUICustomTreeView::RowHeight() {
    const QFontMetrics fm(ToQFont(*TCustomTreeView::Font()));
    return std::abs(TCustomTreeView::Font()->Height()) + std::max(0, fm.leading());
}

int TTntCUICustomTreeView::TextLength() {
    int widest = 1;
    // Each level indents by 20 pixels, with 20 more for every node: 50 pixels of text at level 2
    // need 110. The start value of 1 keeps CalcScrollerWidth from dividing by zero.
    for (TTreeNode* node : VisibleNodes()) widest = std::max(widest, TextWidthOf(node) + node->Level() * 20 + 20);
    return widest;
}

int TTntCUICustomTreeView::TextHeight() {
    const QFontMetrics fm(ToQFont(*TCustomTreeView::Font()));
    return 1 + Rows() * (fm.height() + std::max(0, fm.leading()));
}

int TTntCUICustomTreeView::GetHScrollPos() {
    TTreeNode* s = Selected();
    // A root node needs no sideways scrolling; for a deeper one the position is the right end of
    // its text.
    if (NodeCount() == 0 || !s || s->Level() == 0) return 0;
    return TextWidthOf(s) + s->Level() * 20 + 20;
}

int TTntCUICustomTreeView::VertOffset() {
    TTreeNode* s = Selected();
    const std::vector<TTreeNode*> shown = VisibleNodes();
    if (!s || shown.empty() || s == shown.front()) return 0;
    const auto it = std::find(shown.begin(), shown.end(), s);
    // The first row gives 0 and later ones their index plus 1, so the second gives 2. A selected
    // node inside a collapsed branch is not found and gives 0.
    return it == shown.end() ? 0 : static_cast<int>(it - shown.begin()) + 1;
}

int TTntCUICustomTreeView::GetVScrollPos() { return NodeCount() == 0 ? 0 : VertOffset(); }

bool TTntCUICustomTreeView::ScrollBarVisible(TScrollBarKind kind) {
    if (IsDesigning() || !Allows(kind)) return false;
    if (kind == sbHorizontal) return Width() - 2 * TSystemMetrics::EdgeWidth < TextLength();
    return Height() - 2 * TSystemMetrics::EdgeHeight < TextHeight();
}

void TTntCUICustomTreeView::ShowScrollBars() {
    if (!FBars) return;
    if (IsDesigning()) {
        FBars->HideBoth();
        return;
    }
    if (!FBars->Show(ScrollBarVisible(sbHorizontal), ScrollBarVisible(sbVertical))) return;
    CalcScrollerWidth(HorzScrollBar());
    CalcScrollerWidth(VertScrollBar());
}

// Makes the thumb the same share of the track as the view is of the content: a track of 100, a
// width of 120 and a text length of 240 give 50. With a length of 4000 the result of 3 is raised
// to 6. The track's own length is applied last and so wins over that minimum.
void TTntCUICustomTreeView::CalcScrollerWidth(TFatScrollBar* bar) {
    if (NodeCount() == 0) return;
    const bool horizontal = bar->Kind() == sbHorizontal;
    const int track = (horizontal ? bar->Width() : bar->Height()) - 2 * bar->ArrowWidth();
    int sw = horizontal ? track * Width() / TextLength() : track * Height() / TextHeight();
    sw = std::max(sw, MINSCROLLERWIDTH);
    bar->SetScrollerWidth(std::min(sw, track));
}

void TTntCUICustomTreeView::Place() {
    if (!FBars || FBars->Busy()) return;
    ShowScrollBars();
    FBars->Width = ScrollBarWidth();
    FBars->Resize();
    FBars->ResizeBevel(IsDesigning());
}

void TTntCUICustomTreeView::UpdateScrollBars() {
    if (HorzScrollBar()->Visible()) TCUIOutsideBars::Update(HorzScrollBar(), TextLength(), GetHScrollPos());
    // The range is in rows here, although ScrollBarVisible decides in pixels.
    if (VertScrollBar()->Visible()) TCUIOutsideBars::Update(VertScrollBar(), Rows(), GetVScrollPos());
}

void TTntCUICustomTreeView::ScrollHorizontal(Rtl::TObject*) {
    if (!ParentForm()) return;
    HorzScrollBar()->SetMax(std::max(TextLength(), 1));
    ScrollToX(HorzScrollBar()->Position());
}

void TTntCUICustomTreeView::ScrollVertical(Rtl::TObject*) {
    // Ten rows give a maximum of 7, four or fewer give 1.
    VertScrollBar()->SetMax(std::max(Rows() - 3, 1));
    ScrollToRow(VertScrollBar()->Position());
}

// The client area holds whole rows: the height gives up what is left over.
void TTntCUICustomTreeView::Resized() {
    TCUIScrolledView::Resized();
    if (!FSnapping && FCUI) {
        const int row = RowHeight();
        // With an edge of 2 and rows of 13, a height of 97 leaves 93, which is seven rows and 2
        // over, so the height becomes 95. A control smaller than its edges gives no positive rest
        // and is left alone.
        const int rest = row > 0 ? (Height() - 2 * TSystemMetrics::EdgeHeight) % row : 0;
        if (rest > 0) {
            // Keeps the change of height from starting another round if it leads back here.
            FSnapping = true;
            SetHeight(Height() - rest);
            FSnapping = false;
        }
    }
}

} // namespace CUIControls
