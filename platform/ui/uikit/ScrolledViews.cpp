// List view and tree view over QTreeWidget for controls with scroll bars of their own.

#include "platform/ui/uikit/ScrolledViews.h"
#include "platform/ui/uikit/PaintedWidget.h"

#include <QHeaderView>

#include <algorithm>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace UiKit {

namespace {

// The type given to the click events in the property table: a method kind, which is how a property
// grid tells events from values.
Rtl::PTypeInfo ViewNotifyType() { return Rtl::NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"); }

// The look shared by both views. The widget's own scroll bars are hidden but go on holding the
// range and position, which the scroll methods of both views read and set.
void StyleView(QTreeWidget* w, TColor color, const TFont& font, TBorderStyle border) {
    w->setFont(ToQFont(font));
    QPalette p = w->palette();
    // Base is the palette role an item view paints its background with; the font's colour has to
    // go in separately as Text, since a QFont carries none.
    p.setColor(QPalette::Base, ToQColor(color));
    p.setColor(QPalette::Text, ToQColor(font.Color()));
    w->setPalette(p);
    w->setFrameStyle(border == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

class TListViewWidget : public QTreeWidget {
public:
    // The widget hands its events to the view that created it. The pointer is borrowed, so the
    // view must outlive any event delivered here.
    explicit TListViewWidget(TListView* owner) : FOwner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The base class goes first, so the owner is told after the key has moved the current item
        // and sees the new state.
        QTreeWidget::keyPressEvent(e);
        FOwner->AfterKeyDown(VirtualKeyOf(e->key()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeWidget::mouseReleaseEvent(e);
        // OnClick is for the left button, while AfterMouseUp follows the release of any button.
        // The owner is used again after OnClick, so a handler must not free the view.
        if (e->button() == Qt::LeftButton && FOwner->OnClick) FOwner->OnClick(FOwner);
        FOwner->AfterMouseUp();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QTreeWidget::mouseDoubleClickEvent(e);
        if (FOwner->OnDblClick) FOwner->OnDblClick(FOwner);
    }
    void changeEvent(QEvent* e) override {
        QTreeWidget::changeEvent(e);
        // Passes on the change as Qt reports it to the widget, which also covers a parent being
        // enabled or disabled.
        if (e->type() == QEvent::EnabledChange) FOwner->EnabledChanged();
    }

private:
    TListView* FOwner;
};

const Rtl::TPropertyTable& TListColumn::PublishedProperties() {
    // Built once, on the first call, and shared from then on; the initialization of a local static
    // is thread-safe.
    static const Rtl::TPropertyTable table = [] {
        using C = TListColumn;
        Rtl::TPropertyTableBuilder<C> b;
        b.Property("Caption", [](C& c) { return c.Caption(); }, [](C& c, std::string v) { c.SetCaption(v); })
            .Property("Width", &C::Width, &C::SetWidth);
        return b.Build();
    }();
    return table;
}

void TListColumn::SetCaption(const std::string& value) {
    FCaption = value;
    Changed(false);
}

void TListColumn::SetWidth(int value) {
    FWidth = value;
    Changed(false);
}

void TListColumns::Update(TCollectionItem* item) {
    // A null item means that all columns are to be shown again, a set one that just this column
    // changed; ShowColumns makes the distinction. Columns without an owner update nothing.
    if (FOwner) FOwner->ShowColumns(static_cast<TListColumn*>(item));
}

TListView::TListView(Rtl::TComponent* owner)
    : TControl(owner), FColumns(Rtl::New<TListColumns>(this)), FFont(Rtl::New<TFont>()) {
    // Set before Apply, which already needs the font: a change made inside the font object later
    // restyles the widget through this callback.
    FFont->OnChange = [this](Rtl::TObject*) { FontChanged(); };
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
    Apply();
}

TListView::~TListView() {
    // The columns go first and leave a null pointer behind, which the sectionResized handler
    // tests, so a late resize of the header does no harm.
    Rtl::FreeAndNil(FColumns);
    // Cut before the font is freed, so that nothing the font does on its way out can reach
    // FontChanged.
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
}

const Rtl::TPropertyTable& TListView::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using L = TListView;
        Rtl::TPropertyTableBuilder<L> b;
        b.Property("BorderStyle", &L::BorderStyle, &L::SetBorderStyle)
            .Default(bsSingle)
            .Property("Color", ColorTypeInfo(), &L::Color, &L::SetColor)
            .Default(clWindow)
            .ReadOnly("Columns", &L::Columns)
            .Property("Enabled", [](L& c) { return c.Enabled(); }, [](L& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("Font", &L::Font, &L::SetFont)
            .Property("GridLines", &L::GridLines, &L::SetGridLines)
            .Default(0)
            .Property("ReadOnly", &L::ReadOnly, &L::SetReadOnly)
            .Default(0)
            .Property("RowSelect", &L::RowSelect, &L::SetRowSelect)
            .Default(0)
            .Property("ShowColumnHeaders", &L::ShowColumnHeaders, &L::SetShowColumnHeaders)
            .Default(1)
            .Property("TabOrder", [](L& c) { return c.TabOrder(); }, [](L& c, int v) { c.SetTabOrder(v); })
            .Property("TabStop", [](L& c) { return c.TabStop(); }, [](L& c, bool v) { c.SetTabStop(v); })
            .Default(1)
            .Property("ViewStyle", &L::ViewStyle, &L::SetViewStyle)
            .Default(vsIcon)
            .Property("Visible", [](L& c) { return c.Visible(); }, [](L& c, bool v) { c.SetVisible(v); })
            .Default(1)
            .Declared("OnClick", ViewNotifyType())
            .Declared("OnDblClick", ViewNotifyType());
        return b.Build();
    }();
    return table;
}

// Gives the address of the event member for a name, so that a handler can be attached by name;
// names not known here go to the base class.
TEventSlot TListView::EventSlot(std::string_view name) {
    if (Rtl::SameText(name, "OnClick")) return {&OnClick, nullptr};
    if (Rtl::SameText(name, "OnDblClick")) return {&OnDblClick, nullptr};
    return TControl::EventSlot(name);
}

QWidget* TListView::CreateWidget() {
    auto* w = new TListViewWidget(this);
    w->setRootIsDecorated(false);
    // Starts without columns. ShowColumns sets the number from the collection, and AddItem makes
    // one if there is still none.
    w->setColumnCount(0);
    w->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    w->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Together with the minimum size of 0 below, this lets a section take exactly the width it is
    // given: the last one is not stretched to fill the view and a narrow one is not widened.
    w->header()->setStretchLastSection(false);
    w->header()->setMinimumSectionSize(0);
    // A column dragged wider keeps its width through later changes of the columns.
    QObject::connect(w->header(), &QHeaderView::sectionResized, w, [this](int section, int, int size) {
        // Resizes made by code arrive here too, which is how SetColumnWidth gets into the column.
        // The field is written directly, because SetWidth would go back through the collection's
        // update to the header. A section with no TListColumn, such as the one kept for items
        // alone, is skipped.
        if (FColumns && section < FColumns->Count()) FColumns->Items(section)->FWidth = size;
    });
    return w;
}

// The cast holds because both CreateWidget methods in this unit return a class derived from
// QTreeWidget.
static QTreeWidget* View(QWidget* w) { return static_cast<QTreeWidget*>(w); }

int TListView::AddColumn(const std::string& caption, int width) {
    // Holds back the collection's update until both fields are filled in, so the header gets the
    // new column once, with its caption and width.
    FColumns->BeginUpdate();
    TListColumn* column = FColumns->Add();
    column->FCaption = caption;
    column->FWidth = width;
    FColumns->EndUpdate();
    return column->Index();
}

// Brings the header in line with the collection: one column when given, all of them when null. A
// single column must already have its section in the widget.
void TListView::ShowColumns(TListColumn* column) {
    QTreeWidget* w = View(Widget());
    const auto show = [w](int index, const TListColumn* c) {
        w->headerItem()->setText(index, QString::fromStdString(c->FCaption));
        w->header()->resizeSection(index, c->FWidth);
    };
    if (column) {
        show(column->Index(), column);
    } else {
        const int n = FColumns->Count();
        // Items keep the one column they need to show.
        w->setColumnCount(std::max(n, w->topLevelItemCount() > 0 ? 1 : 0));
        for (int i = 0; i < n; ++i) show(i, FColumns->Items(i));
        // Clears the caption left in a section that has no column. After the last of two columns
        // is deleted with items present, section 0 remains and would otherwise keep its old title.
        for (int i = n; i < w->columnCount(); ++i) w->headerItem()->setText(i, QString());
    }
}

// Counts the widget's sections, which can be 1 while the collection is empty but items are shown.
int TListView::ColumnCount() { return View(Widget())->columnCount(); }
int TListView::ColumnWidth(int column) { return View(Widget())->header()->sectionSize(column); }
void TListView::SetColumnWidth(int column, int width) { View(Widget())->header()->resizeSection(column, width); }

int TListView::AddItem(const std::string& caption) {
    QTreeWidget* w = View(Widget());
    // A tree widget with no columns draws no items, so the first item brings a column with it.
    if (w->columnCount() == 0) w->setColumnCount(1);
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(caption)));
    w->addTopLevelItem(item);
    return w->topLevelItemCount() - 1;
}

void TListView::SetSubItem(int item, int column, const std::string& text) {
    // An index out of range gives a null item and the text is dropped. Text for a column the
    // header lacks is kept in the item and shows once that column is added.
    if (QTreeWidgetItem* i = View(Widget())->topLevelItem(item)) i->setText(column, QString::fromStdString(text));
}

std::string TListView::ItemText(int item, int column) {
    const QTreeWidgetItem* i = View(Widget())->topLevelItem(item);
    return i ? i->text(column).toStdString() : std::string();
}

int TListView::ItemCount() { return View(Widget())->topLevelItemCount(); }
// Removes the items and leaves the columns and their headings in place.
void TListView::Clear() { View(Widget())->clear(); }

int TListView::ItemFocused() {
    QTreeWidget* w = View(Widget());
    return w->currentItem() ? w->indexOfTopLevelItem(w->currentItem()) : -1;
}

void TListView::SetItemFocused(int item) {
    QTreeWidget* w = View(Widget());
    // A negative index, or one past the end, for which topLevelItem gives null, leaves no current
    // item.
    w->setCurrentItem(item >= 0 ? w->topLevelItem(item) : nullptr);
}

// Gives an empty rectangle for an item that does not exist.
TEdges TListView::ItemRect(int item) {
    QTreeWidget* w = View(Widget());
    const QTreeWidgetItem* i = w->topLevelItem(item);
    if (!i) return {};
    QRect r = w->visualItemRect(i);
    // The row across all columns, in the control's coordinates.
    int right = 0;
    for (int c = 0; c < w->columnCount(); ++c) right += w->header()->sectionSize(c);
    // QRect's right edge is inclusive, hence the -1. With left at 0 and columns of 100 and 50, the
    // first cell is 100 wide, the sum is 150, and right becomes 149.
    r.setRight(r.left() + std::max(r.width(), right) - 1);
    // visualItemRect counts from the viewport, which lies inside the frame and below the header;
    // adding its origin gives coordinates in the control.
    const QPoint origin = w->viewport()->mapTo(w, QPoint(0, 0));
    r.translate(origin);
    // TEdges is filled with exclusive right and bottom edges, so the 149 above is returned as 150.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TListView::SetViewStyle(TViewStyle value) {
    FViewStyle = value;
    Apply();
}

void TListView::SetShowColumnHeaders(bool value) {
    FShowColumnHeaders = value;
    Apply();
}

void TListView::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Apply();
}

void TListView::SetFont(TFont* value) {
    // Copies into the view's own font and leaves the caller's object to the caller. FFont itself
    // is not replaced, so the OnChange set in the constructor stays attached.
    if (value && value != FFont) FFont->Assign(value);
}

void TListView::FontChanged() { Apply(); }

void TListView::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    Apply();
}

void TListView::ScrollTo(int x, int y) {
    // Both values are pixels, as CreateWidget sets per-pixel scrolling in both directions; a
    // scroll bar clamps a value outside its range.
    QTreeWidget* w = View(Widget());
    w->horizontalScrollBar()->setValue(x);
    w->verticalScrollBar()->setValue(y);
}

int TListView::ScrollX() { return View(Widget())->horizontalScrollBar()->value(); }
int TListView::ScrollY() { return View(Widget())->verticalScrollBar()->value(); }

// Pushes the stored settings to the widget in one go. Setters call it after changing their field,
// and repeating it is harmless.
void TListView::Apply() {
    QTreeWidget* w = View(Widget());
    StyleView(w, FColor, *FFont, FBorderStyle);
    // Only the report style shows column headers.
    w->setHeaderHidden(FViewStyle != vsReport || !FShowColumnHeaders);
    // The tree then measures one row and uses that height for the rest, which suits rows that
    // share one font and spares it measuring long lists.
    w->setUniformRowHeights(true);
    w->viewport()->update();
}

// ---- Tree view

class TTreeViewWidget : public QTreeWidget {
public:
    // The owner is borrowed, as in the list view's widget, and is likewise told after the base
    // class has handled an event.
    explicit TTreeViewWidget(TCustomTreeView* owner) : FOwner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        QTreeWidget::keyPressEvent(e);
        FOwner->AfterKeyDown(VirtualKeyOf(e->key()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTreeWidget::mouseReleaseEvent(e);
        FOwner->AfterMouseUp();
    }
    void changeEvent(QEvent* e) override {
        QTreeWidget::changeEvent(e);
        if (e->type() == QEvent::EnabledChange) FOwner->EnabledChanged();
    }

private:
    TCustomTreeView* FOwner;
};

namespace {
// Finds the item that carries the node's pointer in its user data. It walks the tree from the top
// at each call, so the cost grows with the number of items.
QTreeWidgetItem* ItemOf(QTreeWidget* w, const TTreeNode* node) {
    for (QTreeWidgetItemIterator it(w); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<void*>() == node) return *it;
    return nullptr;
}
} // namespace

TCustomTreeView::TCustomTreeView(Rtl::TComponent* owner) : TTreeView(owner), FFont(Rtl::New<TFont>()) {
    // The font must exist and be connected before Apply, which reads it for the first styling.
    FFont->OnChange = [this](Rtl::TObject*) { FontChanged(); };
    SetBounds(0, 0, 121, 97);
    Apply();
}

TCustomTreeView::~TCustomTreeView() {
    // As in the list view, the callback is cut before the font is freed.
    FFont->OnChange = nullptr;
    Rtl::FreeAndNil(FFont);
}

const Rtl::TPropertyTable& TCustomTreeView::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using T = TCustomTreeView;
        Rtl::TPropertyTableBuilder<T> b;
        b.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle)
            .Default(bsSingle)
            .Property("Color", ColorTypeInfo(), &T::Color, &T::SetColor)
            .Default(clWindow)
            .Property("Enabled", [](T& c) { return c.Enabled(); }, [](T& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("Font", &T::Font, &T::SetFont)
            .Property("Indent", &T::Indent, &T::SetIndent)
            .Property("ReadOnly", &T::ReadOnly, &T::SetReadOnly)
            .Default(0)
            .Property("TabOrder", [](T& c) { return c.TabOrder(); }, [](T& c, int v) { c.SetTabOrder(v); })
            .Property("TabStop", [](T& c) { return c.TabStop(); }, [](T& c, bool v) { c.SetTabStop(v); })
            .Default(1)
            .Property("Visible", [](T& c) { return c.Visible(); }, [](T& c, bool v) { c.SetVisible(v); })
            .Default(1);
        return b.Build();
    }();
    return table;
}

QWidget* TCustomTreeView::CreateWidget() {
    auto* w = new TTreeViewWidget(this);
    w->setHeaderHidden(true);
    w->setColumnCount(1);
    w->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows scroll by whole items here, unlike the list view, so the vertical scroll bar's value is
    // a row number and not a pixel offset.
    w->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The selection a click or a key makes is the view's Selected.
    QObject::connect(w, &QTreeWidget::currentItemChanged, w, [this](QTreeWidgetItem* current) {
        auto* node = current ? static_cast<TTreeNode*>(current->data(0, Qt::UserRole).value<void*>()) : nullptr;
        // The comparison ends the round trip: if SetSelected moves the widget's current item in
        // turn, the signal comes back with the node already selected and nothing more happens.
        if (node != Selected()) SetSelected(node);
    });
    return w;
}

bool TCustomTreeView::Expanded(TTreeNode* node) {
    const QTreeWidgetItem* i = ItemOf(View(Widget()), node);
    // A node without an item counts as collapsed.
    return i && i->isExpanded();
}

void TCustomTreeView::SetExpanded(TTreeNode* node, bool value) {
    if (QTreeWidgetItem* i = ItemOf(View(Widget()), node)) i->setExpanded(value);
}

// Tells whether all ancestors are expanded, not whether the row is scrolled into view. For a node
// B under A under Root it asks A, then Root, and B's own state does not matter. A top-level node
// is visible and a null one is not.
bool TCustomTreeView::IsVisible(TTreeNode* node) {
    for (TTreeNode* p = node ? node->Parent() : nullptr; p; p = p->Parent())
        if (!Expanded(p)) return false;
    return node != nullptr;
}

void TCustomTreeView::SetIndent(int value) {
    FIndent = value;
    // Applied directly, since the indentation is the one thing that changes; Apply sets it again
    // along with the rest.
    View(Widget())->setIndentation(value);
}

void TCustomTreeView::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    Apply();
}

void TCustomTreeView::SetFont(TFont* value) {
    if (value && value != FFont) FFont->Assign(value);
}

void TCustomTreeView::FontChanged() { Apply(); }

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    Apply();
}

void TCustomTreeView::ScrollToX(int pixels) { View(Widget())->horizontalScrollBar()->setValue(pixels); }
// The row is counted over the rows currently unfolded, so the same number means another node once
// a branch above it is expanded or collapsed.
void TCustomTreeView::ScrollToRow(int row) { View(Widget())->verticalScrollBar()->setValue(row); }
int TCustomTreeView::ScrollX() { return View(Widget())->horizontalScrollBar()->value(); }
// The scroll bar's value is the number of rows scrolled off the top, which is the index of the
// first row in view, counted from 0.
int TCustomTreeView::FirstRow() { return View(Widget())->verticalScrollBar()->value(); }

void TCustomTreeView::Apply() {
    QTreeWidget* w = View(Widget());
    // Reads FFont, so it must not run before the constructor has made the font or after the
    // destructor has freed it.
    StyleView(w, FColor, *FFont, FBorderStyle);
    w->setIndentation(FIndent);
    w->viewport()->update();
}

} // namespace UiKit
