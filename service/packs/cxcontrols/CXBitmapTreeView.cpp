// Bitmap nodes drawn on the canvas the application gives them, and the tree view that finds them under the
// pointer. A tree node's data is taken for a bitmap node only when it is one of the live bitmap nodes, so any
// other data is ignored safely.

#include "service/packs/cxcontrols/CXBitmapTreeView.h"

#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <unordered_set>

namespace CXControls {

using UiKit::TEdges;

namespace {

// Addresses of the bitmap nodes alive now: the constructor inserts, the destructor erases, and
// GetBitmapNodeAt looks a tree node's data up here before casting it. The static is built on first
// use, so even a node created during static initialisation finds it ready.
std::unordered_set<const void*>& LiveNodes() {
    static std::unordered_set<const void*> nodes;
    return nodes;
}

// Being [[noreturn]], it lets both GetItem methods check the index first and then fetch without a
// second exit value.
[[noreturn]] void IndexError(int index) {
    throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", static_cast<long long>(index)));
}

// An empty rectangle is not neutral here: joining {0, 0, 0, 0} with a picture at 10, 5 would pull
// the corner back to 0, 0. GetBoundingRect therefore starts from a real picture.
TEdges Union(const TEdges& a, const TEdges& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

TEdges Moved(const TEdges& r, TPoint p) {
    return {r.Left + p.X, r.Top + p.Y, r.Right + p.X, r.Bottom + p.Y};
}

} // namespace

// ---- Collections

int TImageLists::Add(UiKit::TImageList* list) {
    // The set takes ownership, so a list is added once and not freed elsewhere: Clear deletes each
    // entry it holds.
    Rtl::Assert(list != nullptr, "Assertion failed", "CXBitmapTreeView");
    FItems.push_back(list);
    return GetCount() - 1;
}

void TImageLists::Clear() {
    for (UiKit::TImageList* l : FItems)
        delete l;
    FItems.clear();
}

UiKit::TImageList* TImageLists::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) IndexError(index);
    return FItems[static_cast<std::size_t>(index)];
}

int TImageLists::IndexOf(UiKit::TImageList* list) const {
    const auto it = std::find(FItems.begin(), FItems.end(), list);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

template <class T> int TNodeItems<T>::Add(T* item) {
    // Entries are owned from here on and later deleted by Clear, so they must come from new and be
    // added once.
    Rtl::Assert(item != nullptr, "Assertion failed", "CXBitmapTreeView");
    FItems.push_back(item);
    return GetCount() - 1;
}

template <class T> T* TNodeItems<T>::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) IndexError(index);
    return FItems[static_cast<std::size_t>(index)];
}

template <class T> void TNodeItems<T>::Clear() {
    for (T* item : FItems)
        delete item;
    FItems.clear();
}

// The template bodies are in this source, so other sources link against these two instantiations.
// A further entry type needs a line of its own here.
template class TNodeItems<TNodeBitmap>;
template class TNodeItems<TNodeLabel>;

// ---- Pictures

void TNodeBitmap::TakeSize() {
    if (!FImageLists || FImageListIndex < 0 || FImageListIndex >= FImageLists->GetCount()) return;
    const UiKit::TImageList* list = FImageLists->GetItem(FImageListIndex);
    FWidth = list->Width();
    FHeight = list->Height();
}

void TNodeBitmap::SetImageListIndex(int value) {
    FImageListIndex = value;
    TakeSize();
}

// The set is only pointed to, not owned, and must outlive its use here.
void TNodeBitmap::SetImageLists(TImageLists* value) {
    FImageLists = value;
    TakeSize();
}

void TNodeBitmap::Draw(UiKit::TCanvas& canvas, TPoint origin, TImageLists* lists) {
    FImageLists = lists;
    if (!lists || FImageListIndex < 0 || FImageListIndex >= lists->GetCount()) return;
    const UiKit::TImageList* list = lists->GetItem(FImageListIndex);
    const int x = origin.X + Left, y = origin.Y + Top;
    // Purple marks a picture that keeps whatever is under it.
    if (BackgroundColor != UiKit::clNone && BackgroundColor != UiKit::clPurple) {
        const UiKit::TColor saved = canvas.Brush().Color();
        canvas.Brush().SetColor(BackgroundColor);
        // The area comes from the list's own image size, not from FWidth and FHeight, which
        // callers can change.
        canvas.FillRect({x, y, x + list->Width(), y + list->Height()});
        canvas.Brush().SetColor(saved);
    }
    // A negative ImageIndex leaves only the coloured background.
    if (ImageIndex >= 0) list->Draw(canvas, x, y, ImageIndex);
}

// ---- Labels

TNodeLabel::TNodeLabel() : FFont(Rtl::New<UiKit::TFont>()) {}
TNodeLabel::~TNodeLabel() {
    Rtl::FreeAndNil(FFont);
}

void TNodeLabel::SetFont(const UiKit::TFont* value) {
    // The label keeps its own font object and copies settings into it, so the caller's font stays
    // the caller's. Null and the label's own font change nothing.
    if (value && value != FFont) FFont->Assign(const_cast<UiKit::TFont*>(value));
}

int TNodeLabel::GetWidth() const {
    // Measured through Qt without a canvas, so a label has a size before it is ever drawn.
    return QFontMetrics(UiKit::ToQFont(*FFont)).horizontalAdvance(QString::fromStdString(FCaption));
}

int TNodeLabel::GetHeight() const {
    return QFontMetrics(UiKit::ToQFont(*FFont)).height();
}

void TNodeLabel::Draw(UiKit::TCanvas& canvas, TPoint origin) {
    if (!Visible) return;
    // The background is as large as the text in the label's own font.
    canvas.Font().Assign(FFont);
    const int x = origin.X + FLeft, y = origin.Y + FTop;
    canvas.FillRect({x, y, x + canvas.TextWidth(FCaption), y + canvas.TextHeight(FCaption)});
    canvas.TextOut(x, y, FCaption);
}

// ---- Bitmap nodes

TCXBitmapNode::TCXBitmapNode() {
    LiveNodes().insert(this);
}
TCXBitmapNode::~TCXBitmapNode() {
    LiveNodes().erase(this);
}

// Reaches only the bitmaps already in the node. Add the bitmaps first and call this afterwards, so
// that each takes its list's image size and counts in the bounding rectangle.
void TCXBitmapNode::SetImageLists(TImageLists* lists) {
    FImageLists = lists;
    for (int i = 0; i < FBitmaps.GetCount(); ++i)
        FBitmaps.GetItem(i)->SetImageLists(lists);
}

TEdges TCXBitmapNode::GetBoundingRect(bool withLabels) {
    // A node without pictures has an empty rectangle, even when labels are asked for.
    if (FBitmaps.GetCount() == 0) return {};
    TEdges r = FBitmaps.GetItem(0)->GetRect();
    for (int i = 1; i < FBitmaps.GetCount(); ++i)
        if (FBitmaps.GetItem(i)->Visible) r = Union(r, FBitmaps.GetItem(i)->GetRect());
    if (withLabels)
        for (int i = 0; i < FLabels.GetCount(); ++i)
            if (FLabels.GetItem(i)->Visible) r = Union(r, FLabels.GetItem(i)->GetRect());
    return r;
}

TEdges TCXBitmapNode::GetClientBoundingRect(bool withLabels) {
    return Moved(GetBoundingRect(withLabels), FPos);
}

bool TCXBitmapNode::ClickTest(int x, int y) {
    const TEdges r = GetClientBoundingRect(false);
    // The right and bottom edges are outside: a picture 16 wide at x = 10 is hit from 10 to 25, so
    // touching nodes never both claim a point. Labels do not count.
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

void TCXBitmapNode::Draw() {
    if (!FCanvas || !FImageLists || !FVisible) return;
    UiKit::TCanvas& c = *FCanvas;
    // Pictures go first in list order, so later ones cover earlier ones and the labels lie on top
    // of them all.
    for (int i = 0; i < FBitmaps.GetCount(); ++i)
        if (FBitmaps.GetItem(i)->Visible) FBitmaps.GetItem(i)->Draw(c, FPos, FImageLists);
    for (int i = 0; i < FLabels.GetCount(); ++i)
        FLabels.GetItem(i)->Draw(c, FPos);
    if (FSelected) {
        // The canvas belongs to the application, so the pen and brush changed for the frame are
        // put back on both the normal and the throwing path.
        const UiKit::TColor pen = c.Pen().Color(), brush = c.Brush().Color();
        const UiKit::TBrushStyle style = c.Brush().Style();
        try {
            // A solid black frame 2 pixels wide around the pictures.
            const TEdges r = GetClientBoundingRect(false);
            c.Brush().SetColor(UiKit::clBlack);
            c.Brush().SetStyle(UiKit::bsSolid);
            c.FrameRect(r);
            // The second frame is inset by one pixel on each side, which makes the line two pixels
            // thick inwards and keeps it within the pictures' rectangle.
            c.FrameRect({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
        } catch (...) {
            c.Pen().SetColor(pen);
            c.Brush().SetColor(brush);
            c.Brush().SetStyle(style);
            throw;
        }
        c.Pen().SetColor(pen);
        c.Brush().SetColor(brush);
        c.Brush().SetStyle(style);
    }
}

// Uses neither the node's own canvas nor its position, so the same node can be painted elsewhere
// without moving it.
void TCXBitmapNode::DrawTo(UiKit::TCanvas* canvas, TPoint point) {
    if (!canvas || !FImageLists || !FVisible) return;
    for (int i = 0; i < FBitmaps.GetCount(); ++i)
        if (FBitmaps.GetItem(i)->Visible) FBitmaps.GetItem(i)->Draw(*canvas, point, FImageLists);
}

void TCXBitmapNode::Refresh() {
    if (!FVisible) return;
    if (FCanvas) {
        const UiKit::TColor saved = FCanvas->Brush().Color();
        FCanvas->Brush().SetColor(UiKit::clWhite);
        // Clears what earlier pictures left behind before Draw paints again. Only the pictures'
        // rectangle is cleared, not label text reaching beyond it.
        FCanvas->FillRect(GetClientBoundingRect(false));
        FCanvas->Brush().SetColor(saved);
    }
    Draw();
}

// ---- The tree view

namespace {

// Pointer moves and double clicks reach the view after the tree widget handled them.
class TBitmapTreeHook : public QObject {
public:
    TBitmapTreeHook(TCXBitmapTreeView* owner, QObject* parent) : QObject(parent), FOwner(owner) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::MouseMove && e->type() != QEvent::MouseButtonDblClick) return false;
        // The filter steps aside while the event is sent again, otherwise sendEvent would come
        // straight back here and recurse without end. Once the widget has handled it, the filter
        // is installed again.
        o->removeEventFilter(this);
        QApplication::sendEvent(o, e);
        o->installEventFilter(this);
        auto* w = static_cast<QTreeWidget*>(FOwner->Widget());
        // The event's position is relative to the viewport; mapTo turns it into the tree widget's
        // coordinates, which MouseMove expects.
        const QPoint p =
            static_cast<QWidget*>(o)->mapTo(w, static_cast<QMouseEvent*>(e)->position().toPoint());
        if (e->type() == QEvent::MouseMove)
            FOwner->MouseMove(p.x(), p.y());
        else
            FOwner->DblClick();
        // The widget has already had the event through sendEvent; returning false would deliver it
        // a second time.
        return true;
    }

private:
    TCXBitmapTreeView* FOwner;
};

} // namespace

TCXBitmapTreeView::TCXBitmapTreeView(Rtl::TComponent* owner) : TCustomTreeView(owner) {
    auto* w = static_cast<QTreeWidget*>(Widget());
    // Without tracking, Qt sends moves only while a button is held, and the hint would not follow
    // a hovering pointer.
    w->viewport()->setMouseTracking(true);
    // The hook is a child of the tree widget, so Qt deletes it along with that widget.
    w->viewport()->installEventFilter(new TBitmapTreeHook(this, w));
}

TCXBitmapTreeView::~TCXBitmapTreeView() = default;

TCXBitmapNode* TCXBitmapTreeView::GetBitmapNodeAt(int x, int y) {
    UiKit::TTreeNode* node = GetNodeAt(x, y);
    // The lookup compares addresses only and never reads through the data, so the cast below is
    // reached only for a live bitmap node.
    if (!node || !LiveNodes().count(node->Data())) return nullptr;
    return static_cast<TCXBitmapNode*>(node->Data());
}

// Moves the FSelected flag from the old node to the new one, which is what Draw checks for the
// frame. The view does not own the node; null clears the selection.
void TCXBitmapTreeView::SetSelectedBitmapNode(TCXBitmapNode* node) {
    if (node == FSelectedNode) return;
    if (FSelectedNode) FSelectedNode->FSelected = false;
    FSelectedNode = node;
    if (node) node->FSelected = true;
    Widget()->update();
}

void TCXBitmapTreeView::SetHint(const std::string& value) {
    FHint = value;
    Widget()->setToolTip(QString::fromStdString(value));
}

void TCXBitmapTreeView::DisplayHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo) {
    // The hint position is in screen coordinates and has to be mapped to the widget before a node
    // can be looked up.
    const QPoint p = Widget()->mapFromGlobal(QPoint(hintInfo.CursorPos.X, hintInfo.CursorPos.Y));
    if (TCXBitmapNode* node = GetBitmapNodeAt(p.x(), p.y())) {
        hintStr = node->GetHint();
        canShow = true;
    } else {
        SetHint({});
        canShow = false;
    }
}

void TCXBitmapTreeView::MouseMove(int x, int y) {
    TCXBitmapNode* node = GetBitmapNodeAt(x, y);
    // Runs on each pointer move, so leaving the bitmap nodes empties the tool tip at once.
    SetHint(node ? node->GetHint() : std::string());
}

void TCXBitmapTreeView::DblClick() {
    // Reports the selected node, not the one under the pointer, so a handler must expect null when
    // nothing is selected.
    if (OnNodeDblClick) OnNodeDblClick(FSelectedNode);
}

} // namespace CXControls
