// The grid: a QTreeView over a table model that asks the tree list's data provider for each cell, a delegate
// that makes each column's editor and lets the cell-draw hook colour cells, and a title label above.

#include "platform/ui/uikit/TreeList.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace UiKit {

namespace {
// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor ToColor(std::uint32_t argb) { return QColor::fromRgba(argb); }
} // namespace

// A flat table that stores no rows of its own: counts and texts are asked of the list on each
// call. The view therefore learns of a change only through Reset, Row, Columns, Cell or setData,
// each of which also drops the cached style.
class TTreeListModel : public QAbstractTableModel {
public:
    explicit TTreeListModel(TTreeList* list) : FList(list) {}
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent means the view asks for children of a cell, and there are none. A
        // negative count from the provider is taken as zero.
        if (parent.isValid() || !FList->Data()) return 0;
        return std::max(0, FList->Data()->RowCount());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FList->ColumnCount(); }
    // The view asks for several roles of one cell in a row: the cell's style is worked out once per paint.
    void Forget() const { FCachedRow = FCachedColumn = -1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::TextAlignmentRole) {
            if (index.column() < FList->ColumnCount() && FList->Column(index.column()).Centered)
                return QVariant(Qt::AlignCenter);
            return {};
        }
        if (role == Qt::ToolTipRole) {
            const std::string hint = FList->CellHint(index.row(), index.column());
            return hint.empty() ? QVariant() : QVariant(QString::fromStdString(hint));
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::BackgroundRole ||
            role == Qt::ForegroundRole || role == Qt::FontRole) {
            // The cache holds one cell. Painting cell (3, 2) asks for text, colours and font in
            // turn, and only the first request runs CellStyle with its draw hook. Forget sets the
            // position to -1, which no valid index matches, so the next request works the style
            // out again.
            if (index.row() != FCachedRow || index.column() != FCachedColumn) {
                FCached = FList->CellStyle(index.row(), index.column());
                FCachedRow = index.row();
                FCachedColumn = index.column();
            }
            const TCellStyle& style = FCached;
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: return QString::fromStdString(style.Text);
            // The values tested here and for the font colour mean that the cell has no colour of
            // its own, so the view's palette decides. A draw hook that sets exactly one of them
            // gets the palette colour as well.
            case Qt::BackgroundRole: return style.Color == 0xFFFFFFFF ? QVariant() : QVariant(ToColor(style.Color));
            case Qt::ForegroundRole: return style.FontColor == 0xFF000000 ? QVariant() : QVariant(ToColor(style.FontColor));
            case Qt::FontRole:
                if (!style.Bold) return {};
                {
                    QFont f;
                    f.setBold(true);
                    return f;
                }
            }
        }
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole || !FList->Data()) return false;
        // The cached style still holds the old text and must go before the view reads the cell
        // again.
        Forget();
        bool ok = FList->Data()->SetCellText(index.row(), index.column(), value.toString().toStdString());
        // A message already in LastEditError is more exact and is kept; the general one only fills
        // an empty string.
        if (!ok && FList->LastEditError.empty()) FList->LastEditError = "The value was refused";
        // Sent after a refusal too, so that the cell is read again and shows what the provider
        // really holds.
        emit dataChanged(index, index);
        return ok;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // The list's switch and the column's switch must both allow editing. The index is tested
        // first because Column needs a real column number.
        if (index.isValid() && !FList->ReadOnly && !FList->Column(index.column()).ReadOnly) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= FList->ColumnCount()) return {};
        if (role == Qt::DisplayRole) return QString::fromStdString(FList->Column(section).Caption);
        if (role == Qt::TextAlignmentRole && FList->Column(section).Centered) return QVariant(Qt::AlignCenter);
        return {};
    }
    void Reset() {
        Forget();
        // A model reset makes the view drop its selection, current cell and open editors. Row,
        // Cell and Columns announce changed data instead and leave those alone.
        beginResetModel();
        endResetModel();
    }
    void Row(int row) {
        Forget();
        if (row >= 0 && row < rowCount({}) && columnCount({}) > 0)
            emit dataChanged(index(row, 0), index(row, columnCount({}) - 1));
    }
    // Columns changed places: every header and cell is shown again, the rows and their selection stay.
    void Columns() {
        Forget();
        const int columns = columnCount({}), rows = rowCount({});
        if (columns <= 0) return;
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
        if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    }
    void Cell(int row, int column) {
        Forget();
        if (row >= 0 && row < rowCount({}) && column >= 0 && column < columnCount({}))
            emit dataChanged(index(row, column), index(row, column));
    }

private:
    TTreeList* FList;
    mutable TCellStyle FCached;
    // Mutable because data() is const yet fills the cache.
    mutable int FCachedRow = -1, FCachedColumn = -1;
};

class TTreeListDelegate : public QStyledItemDelegate {
public:
    TTreeListDelegate(TTreeList* list, QObject* parent) : QStyledItemDelegate(parent), FList(list) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        bool allow = true;
        // The hook can veto the edit. With no editor returned the view opens none, and EditCell
        // reports false.
        if (FList->OnEditing) FList->OnEditing(FList, index.row(), index.column(), allow);
        if (!allow) return nullptr;
        const TTreeListColumn& c = FList->Column(index.column());
        switch (c.Editor) {
        case ekSpin: {
            auto* spin = new QSpinBox(parent);
            spin->setRange(c.SpinMin, c.SpinMax);
            return spin;
        }
        case ekPick: {
            auto* pick = new QComboBox(parent);
            for (const std::string& s : c.PickItems) pick->addItem(QString::fromStdString(s));
            return pick;
        }
        case ekCustom:
            // A custom column without a factory falls through to the plain line edit.
            if (c.EditorFactory) return c.EditorFactory(parent);
            [[fallthrough]];
        default: return new QLineEdit(parent);
        }
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (FList->OnCustomPaintCell && index.column() < FList->ColumnCount() &&
            FList->Column(index.column()).CustomPaint) {
            // This path asks the list directly and not the model's cache, so the draw hook runs
            // here once more for the cell.
            TCellStyle style = FList->CellStyle(index.row(), index.column());
            // The hook receives the highlight colour as the cell's background when the row is
            // selected, so it need not know about selection.
            if (option.state & QStyle::State_Selected) style.Color = option.palette.highlight().color().rgba();
            const QRect r = option.rect;
            // The hook may change pen, font or clip. They are restored even when it declines,
            // because the normal drawing then goes on with the same painter.
            painter->save();
            const bool drawn = FList->OnCustomPaintCell(painter, TRect{r.left(), r.top(), r.width(), r.height()},
                                                        index.row(), index.column(), style);
            painter->restore();
            if (drawn) return;
        }
        // initStyleOption fills in the copy. The base paint below gets the untouched option, since
        // it fills in a copy of its own.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The model gives text cells only: anything else (an icon, a check, a line break) goes the style's way.
        if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::WrapText) ||
            opt.text.contains(QChar::LineSeparator) || opt.text.contains(QLatin1Char('\n'))) {
            // Both line break characters are tested because Qt's initStyleOption turns a line feed
            // into a line separator. The shaped text is a single elided line, so such cells take
            // the full layout.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        PaintText(painter, opt, index);
    }
    // The style lays a cell's text out twice per paint (to size it and to elide it) and shapes it again to draw
    // it. A scrolled page repaints texts that have not changed, so each cell keeps its elided, shaped text until
    // its text, font or width changes.
    void PaintText(QPainter* painter, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Painted from the back forward: first the panel with background and selection, then the
        // text, then the focus frame. Another order would cover the text.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The same side margin Qt's common style leaves round item text, so cells from both paths
        // line up. With a metric of 2 the margin is 3, and a cell 100 pixels wide leaves 94 for
        // the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
        if (!opt.text.isEmpty() && area.width() > 0) {
            const QStaticText& text = Shaped(index, opt, area.width());
            // Mirrors left and right for right-to-left layouts, so the tests below deal with real
            // screen sides.
            const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
            const QSizeF size = text.size();
            qreal x = area.left(), y = area.top();
            // QRect::right() is the last pixel inside, hence the + 1. For an area from 10 with
            // width 94, right() is 103, and a text 40 wide starts at 104 - 40 = 64; centred it
            // would start at 10 + 27 = 37.
            if (align & Qt::AlignRight) x = area.right() + 1 - size.width();
            else if (align & Qt::AlignHCenter) x = area.left() + (area.width() - size.width()) / 2;
            // With neither a bottom nor a top flag the text is centred vertically.
            if (align & Qt::AlignBottom) y = area.bottom() + 1 - size.height();
            else if (!(align & Qt::AlignTop)) y = area.top() + (area.height() - size.height()) / 2;
            // Disabled is tested first, so a disabled cell looks disabled even in the active
            // window.
            const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                               : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                     : QPalette::Inactive;
            painter->save();
            // Intersecting keeps the clip the view has already set; replacing it could let text
            // spill over neighbouring parts.
            painter->setClipRect(area, Qt::IntersectClip);
            painter->setFont(opt.font);
            painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                         : QPalette::Text));
            painter->drawStaticText(QPointF(x, y), text);
            painter->restore();
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies just the common part, such as state, palette and direction, because the focus
            // option is a different type from the item option.
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            // Some styles draw the frame only when the keyboard focus flag is set.
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = opt.palette.color(
                opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
    // Forgotten when the rows are made anew; otherwise an entry is checked against what the cell shows now.
    void Forget() const { FShaped.clear(); }

private:
    // The first four fields record what the text was shaped for; if one differs from the current
    // request, the shaped text is stale.
    struct TShaped {
        QString Text;
        QFont Font;
        int Width = 0;
        Qt::TextElideMode Mode = Qt::ElideRight;
        QStaticText Shaped;
    };
    const QStaticText& Shaped(const QModelIndex& index, const QStyleOptionViewItem& opt, int width) const {
        // The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 2 *
        // 4294967296 + 3 = 8589934595. Going through quint32 keeps a negative number from
        // spreading its sign over the other half.
        const quint64 key = (quint64(quint32(index.row())) << 32) | quint32(index.column());
        // A missing entry is created with width 0. The caller asks only for widths above 0, so a
        // new entry fails the check below and gets shaped. Since entries are compared by content,
        // changed values and moved columns need no explicit Forget.
        TShaped& entry = FShaped[key];
        if (entry.Width != width || entry.Mode != opt.textElideMode || entry.Text != opt.text ||
            entry.Font != opt.font) {
            entry.Text = opt.text;
            entry.Font = opt.font;
            entry.Width = width;
            entry.Mode = opt.textElideMode;
            entry.Shaped = QStaticText(QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, width));
            // Without this a cell text such as "<b>x</b>" could be taken for markup and lose its
            // tags.
            entry.Shaped.setTextFormat(Qt::PlainText);
            // Prepared with the font the painter will use, because PaintText reads the size to
            // place the text before it draws. Another font at drawing time would force a new
            // layout.
            entry.Shaped.prepare(QTransform(), opt.font);
        }
        return entry.Shaped;
    }
    // Holds an entry for each cell painted this way since the last Forget, so it grows as the user
    // scrolls.
    mutable std::unordered_map<quint64, TShaped> FShaped;

public:
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // True from the hook means it has filled the editor itself.
        if (FList->OnEditorOpened && FList->OnEditorOpened(editor, index.row(), index.column())) return;
        // This text comes through CellStyle, so a change the draw hook makes to it also reaches
        // the editor. In a spin box a text that is no number becomes 0 and is then held to the
        // range; in a pick list an unknown text leaves nothing chosen.
        QString text = index.data(Qt::EditRole).toString();
        const TTreeListColumn& c = FList->Column(index.column());
        if (c.Editor == ekCustom && c.SetEditorText)
            c.SetEditorText(editor, text.toStdString());
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(text.toInt());
        else if (auto* pick = qobject_cast<QComboBox*>(editor))
            pick->setCurrentIndex(pick->findText(text));
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // Cleared before each commit, so a message found afterwards belongs to this one. The model
        // also relies on it when it decides whether to add its general message.
        FList->LastEditError.clear();
        try {
            // Validation comes before the commit hook and the model, so an exception here leaves
            // the cell's value unwritten. The same catch covers the hook.
            if (TControl* control = TControl::OfWidget(editor)) control->ValidateEditor();
            // True means the hook has stored the value itself, so the cell only needs to be shown
            // again and the model's setData is skipped.
            if (FList->OnEditorCommitted && FList->OnEditorCommitted(editor, index.row(), index.column())) {
                FList->RefreshCell(index.row(), index.column());
                return;
            }
        } catch (const std::exception& e) {
            FList->LastEditError = Rtl::ExceptionMessage(e);
            if (FList->OnEditError) FList->OnEditError(FList, FList->LastEditError);
            return;
        }
        QString text;
        const TTreeListColumn& c = FList->Column(index.column());
        // The editor kinds are tried in the same order as in setEditorData, so a value is read
        // back the way it was put in.
        if (c.Editor == ekCustom && c.EditorText)
            text = QString::fromStdString(c.EditorText(editor));
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            text = QString::number(spin->value());
        else if (auto* pick = qobject_cast<QComboBox*>(editor))
            text = pick->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        else
            return QStyledItemDelegate::setModelData(editor, model, index);
        model->setData(index, text, Qt::EditRole);
    }

private:
    TTreeList* FList;
};

class TTreeListView : public QTreeView {
public:
    TTreeListView(TTreeList* list, QWidget* parent) : QTreeView(parent), FList(list) {}
    TTreeList* FList;
    void keyPressEvent(QKeyEvent* event) override {
        if (FList->OnKeyDown) {
            unsigned shift = 0;
            if (event->modifiers() & Qt::ShiftModifier) shift |= skShift;
            if (event->modifiers() & Qt::AltModifier) shift |= skAlt;
            if (event->modifiers() & Qt::ControlModifier) shift |= skCtrl;
            int key = event->key();
            FList->OnKeyDown(FList, key, shift);
            // The hook receives this local variable and swallows the key by setting it to 0; the
            // tree view then does not see the event. Another value does not replace the key, since
            // the original event is passed on.
            if (key == 0) {
                event->accept();
                return;
            }
        }
        QTreeView::keyPressEvent(event);
    }
    QWidget* Editor(const QModelIndex& index) const { return indexWidget(index); }
    TTreeListModel* Cells = nullptr;
    bool viewportEvent(QEvent* event) override {
        // Starts each paint with an empty style cache, so a change in the provider's data shows up
        // at the next repaint even without a refresh call.
        if (event->type() == QEvent::Paint && Cells) Cells->Forget();
        return QTreeView::viewportEvent(event);
    }
    // The cell whose editor EditCell opened. Commit, Cancel and ActiveEditor all work from it.
    QModelIndex EditIndex;
    void Commit() {
        if (QWidget* w = indexWidget(EditIndex)) {
            // Runs the delegate's setModelData. The editor is closed afterwards whether or not the
            // value was accepted, so a caller learns of a failure from LastEditError.
            commitData(w);
            closeEditor(w, QAbstractItemDelegate::NoHint);
        }
        EditIndex = {};
    }
    void Cancel() {
        // Closing without commitData leaves the model untouched, so the typed value is dropped.
        if (QWidget* w = indexWidget(EditIndex)) closeEditor(w, QAbstractItemDelegate::RevertModelCache);
        EditIndex = {};
    }
};

// The pointers stay null until CreateWidget has run, which is why methods call Widget() before
// using them. The objects belong to their Qt parents: title and view to the box, model and
// delegate to the view. Deleting this struct frees none of them.
struct TTreeList::TImpl {
    QWidget* Box = nullptr;
    QLabel* Title = nullptr;
    TTreeListView* View = nullptr;
    TTreeListModel* Model = nullptr;
    TTreeListDelegate* Delegate = nullptr;
    std::vector<std::string> Lines;
    // Set while the code itself resizes sections. The resize handler then ignores the signal, so
    // those sizes neither overwrite a column's Width nor raise OnColumnWidthChanged.
    bool SyncingWidths = false;
};

TTreeList::TTreeList(Rtl::TComponent* owner) : TWinControl(owner), FImpl(new TImpl) {}

TTreeList::~TTreeList() {
    delete FImpl;
    FImpl = nullptr;
}

QWidget* TTreeList::CreateWidget() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FImpl->Box = box;
    FImpl->Title = new QLabel(box);
    FImpl->Title->setVisible(false);
    layout->addWidget(FImpl->Title);
    FImpl->View = new TTreeListView(this, box);
    FImpl->View->setRootIsDecorated(false);
    FImpl->View->setUniformRowHeights(true);
    FImpl->View->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FImpl->View->setSelectionBehavior(QAbstractItemView::SelectRows);
    FImpl->View->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    FImpl->Model = new TTreeListModel(this);
    // setModel does not take ownership, so the parent is what ties the model's life to the view.
    FImpl->Model->setParent(FImpl->View);
    FImpl->View->setModel(FImpl->Model);
    FImpl->View->Cells = FImpl->Model;
    FImpl->Delegate = new TTreeListDelegate(this, FImpl->View);
    FImpl->View->setItemDelegate(FImpl->Delegate);
    layout->addWidget(FImpl->View);
    QHeaderView* header = FImpl->View->header();
    header->setSectionsClickable(true);
    // A stretched last section would grow past the width stored for its column.
    header->setStretchLastSection(false);
    QObject::connect(header, &QHeaderView::sectionClicked, FImpl->View, [this](int section) {
        if (OnHeaderClick) OnHeaderClick(this, section);
    });
    QObject::connect(header, &QHeaderView::sectionResized, FImpl->View, [this](int section, int, int size) {
        // Shares of the automatic width are not the column's own width.
        if (FImpl->SyncingWidths || FAutoWidth || section >= ColumnCount()) return;
        FColumns[static_cast<std::size_t>(section)].Width = size;
        if (OnColumnWidthChanged) OnColumnWidthChanged(this);
    });
    QObject::connect(FImpl->View, &QAbstractItemView::clicked, FImpl->View, [this](const QModelIndex&) {
        if (OnClick) OnClick(this);
    });
    // setModel creates the selection model, so this and the next connection have to come after it.
    // Setting another model later would leave them on the old object.
    QObject::connect(FImpl->View->selectionModel(), &QItemSelectionModel::currentRowChanged, FImpl->View,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (OnFocusedRowChanged) OnFocusedRowChanged(this, current.isValid() ? current.row() : -1);
                     });
    QObject::connect(FImpl->View->selectionModel(), &QItemSelectionModel::selectionChanged, FImpl->View,
                     [this](const QItemSelection& selected, const QItemSelection& deselected) {
                         // Inside an update bracket selection changes are silent.
                         if (FUpdate > 0) return;
                         if (OnSelectionChanged) {
                             // Whole rows are selected, so one row in five columns arrives as five
                             // indexes. Looking at column 0 alone gives one call per row.
                             for (const QModelIndex& i : selected.indexes())
                                 if (i.column() == 0) OnSelectionChanged(i.row(), true);
                             for (const QModelIndex& i : deselected.indexes())
                                 if (i.column() == 0) OnSelectionChanged(i.row(), false);
                         }
                         if (OnSelectionDone) OnSelectionDone(this);
                     });
    return box;
}

void TTreeList::SetData(ITreeListData* data) {
    // The provider is read again whenever cells are shown and the destructor does not delete it.
    // It must outlive its use here, or be replaced first.
    FData = data;
    Refresh();
}

int TTreeList::AddColumn(const TTreeListColumn& column) {
    Widget();
    FColumns.push_back(column);
    // The header has no section for the new column until the model is reset, so the width can only
    // be set afterwards. The reset also drops the current selection.
    Refresh();
    SetColumnWidth(ColumnCount() - 1, column.Width);
    return ColumnCount() - 1;
}

int TTreeList::ColumnByName(const std::string& name) const {
    // Unnamed columns cannot be looked up, so an empty name does not match the first of them.
    // Among equal names the lowest index wins.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name == name) return static_cast<int>(i);
    return -1;
}

void TTreeList::SetColumnVisible(int index, bool visible) {
    // Kept in the column as well as the header, because ApplyColumnLayout sets the header again
    // from this flag.
    Column(index).Visible = visible;
    if (Widget()) FImpl->View->header()->setSectionHidden(index, !visible);
}

bool TTreeList::ColumnShown(int index) {
    if (!Widget() || index < 0 || index >= ColumnCount()) return false;
    return !FImpl->View->header()->isSectionHidden(index);
}

// Brings the header in line with FColumns. Callers raise SyncingWidths round it, otherwise the
// sizes set here would come back through the resize handler as if the user had dragged them.
void TTreeList::ApplyColumnLayout() {
    QHeaderView* header = FImpl->View->header();
    header->setSectionResizeMode(FAutoWidth ? QHeaderView::Stretch : QHeaderView::Interactive);
    FImpl->View->setHorizontalScrollBarPolicy(FAutoWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    for (int i = 0; i < ColumnCount(); ++i) {
        // Under the automatic width the header shares out the space itself, and each column's own
        // Width stays stored for when it is switched off.
        if (!FAutoWidth) header->resizeSection(i, Column(i).Width);
        header->setSectionHidden(i, !Column(i).Visible);
    }
}

void TTreeList::SetAutoWidth(bool on) {
    FAutoWidth = on;
    if (!Widget()) return;
    FImpl->SyncingWidths = true;
    ApplyColumnLayout();
    FImpl->SyncingWidths = false;
}

void TTreeList::BestFitColumns() {
    if (!Widget()) return;
    QHeaderView* header = FImpl->View->header();
    FImpl->SyncingWidths = true;
    // Measured with interactive sections; the automatic width, when on, shares the width out again.
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < ColumnCount(); ++i) {
        FImpl->View->resizeColumnToContents(i);
        Column(i).Width = header->sectionSize(i);
    }
    ApplyColumnLayout();
    FImpl->SyncingWidths = false;
    // The resize handler was silenced during the measuring, so listeners get one notice for all
    // columns together.
    if (OnColumnWidthChanged) OnColumnWidthChanged(this);
}

// An empty family, a size of 0 or a colour of 0 leaves what the widget has now, including what an
// earlier look set. HeaderBold has no such value and is applied each time. Without a widget the
// look is only stored.
void TTreeList::SetLook(const TTreeListLook& look) {
    FLook = look;
    if (!Widget()) return;
    QFont cells = FImpl->View->font();
    if (!look.CellFontFamily.empty()) cells.setFamily(QString::fromStdString(look.CellFontFamily));
    if (look.CellFontPixels > 0) cells.setPixelSize(look.CellFontPixels);
    FImpl->View->setFont(cells);
    QFont headers = FImpl->View->header()->font();
    if (!look.HeaderFontFamily.empty()) headers.setFamily(QString::fromStdString(look.HeaderFontFamily));
    if (look.HeaderFontPixels > 0) headers.setPixelSize(look.HeaderFontPixels);
    headers.setBold(look.HeaderBold);
    FImpl->View->header()->setFont(headers);
    FImpl->Title->setFont(headers);
    QPalette palette = FImpl->View->palette();
    if (look.Background != 0) palette.setColor(QPalette::Base, ToColor(look.Background));
    FImpl->View->setPalette(palette);
    if (look.HeaderColor != 0) {
        const QString color = ToColor(look.HeaderColor).name();
        FImpl->View->header()->setStyleSheet("QHeaderView::section { background-color: " + color + "; }");
        // A label does not fill its background by default, so the palette colour set below would
        // not be seen.
        FImpl->Title->setAutoFillBackground(true);
        QPalette title = FImpl->Title->palette();
        title.setColor(QPalette::Window, ToColor(look.HeaderColor));
        FImpl->Title->setPalette(title);
    }
}

void TTreeList::PressKey(int key, unsigned shift) {
    if (!Widget()) return;
    Qt::KeyboardModifiers modifiers;
    if (shift & skShift) modifiers |= Qt::ShiftModifier;
    if (shift & skAlt) modifiers |= Qt::AltModifier;
    if (shift & skCtrl) modifiers |= Qt::ControlModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // The view takes the focus first, as it would have when a user types. The event then goes
    // through keyPressEvent, where the modifiers are turned back into the same shift bits for
    // OnKeyDown.
    static_cast<QTreeView*>(FImpl->View)->setFocus();
    QCoreApplication::sendEvent(FImpl->View, &press);
}

void TTreeList::ClearColumns() {
    FColumns.clear();
    Refresh();
}

void TTreeList::MoveColumn(int from, int to) {
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to) return;
    // Copied out because erase destroys the element. The target is the final position after
    // removal: moving 0 to 2 in A B C D leaves B C D and then gives B C A D.
    TTreeListColumn c = FColumns[static_cast<std::size_t>(from)];
    FColumns.erase(FColumns.begin() + from);
    FColumns.insert(FColumns.begin() + to, c);
    if (FUpdate > 0)
        FColumnsMoved = true;
    else
        ShowMovedColumns();
}

// Used in place of Refresh because a reset would lose the selection. Widths, visibility and
// captions are shown again from the new order while the rows stay as they are.
void TTreeList::ShowMovedColumns() {
    FColumnsMoved = false;
    if (!Widget()) return;
    FImpl->SyncingWidths = true;
    ApplyColumnLayout();
    FImpl->SyncingWidths = false;
    FImpl->Model->Columns();
}

// Only hidden bands are listed, so a band number not seen before counts as visible. SetBandVisible
// keeps each number in the list at most once.
bool TTreeList::BandVisible(int band) const {
    return std::find(FHiddenBands.begin(), FHiddenBands.end(), band) == FHiddenBands.end();
}

void TTreeList::SetBandVisible(int band, bool visible) {
    auto at = std::find(FHiddenBands.begin(), FHiddenBands.end(), band);
    if (visible && at != FHiddenBands.end())
        FHiddenBands.erase(at);
    else if (!visible && at == FHiddenBands.end())
        FHiddenBands.push_back(band);
}

int TTreeList::ColumnWidth(int index) { return Column(index).Width; }

void TTreeList::SetColumnWidth(int index, int width) {
    Column(index).Width = width;
    Widget();
    FImpl->SyncingWidths = true;
    FImpl->View->header()->resizeSection(index, width);
    FImpl->SyncingWidths = false;
}

void TTreeList::SetSortMark(int column, TSortMark mark) {
    // At most one column carries a mark; -1 or smNone clears them all. Only the mark and the
    // header arrow change, the rows are not sorted here.
    for (int i = 0; i < ColumnCount(); ++i) Column(i).SortMark = i == column ? mark : smNone;
    Widget();
    QHeaderView* header = FImpl->View->header();
    if (mark == smNone || column < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, mark == smUp ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<std::string> TTreeList::TitleLines() { return FImpl->Lines; }

void TTreeList::SetTitleLines(const std::vector<std::string>& lines) {
    Widget();
    FImpl->Lines = lines;
    FImpl->Title->setText(QString::fromStdString(TitleText()));
    FImpl->Title->setVisible(!lines.empty());
}

std::string TTreeList::TitleText() {
    std::string text;
    for (const std::string& l : FImpl->Lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

// The full rebuild: the reset comes first because the layout needs the header to have the new
// number of sections. The selection is lost, so prefer RefreshRow or RefreshCell when only values
// changed.
void TTreeList::Refresh() {
    if (!Widget()) return;
    FImpl->SyncingWidths = true;
    FImpl->Model->Reset();
    FImpl->Delegate->Forget();
    ApplyColumnLayout();
    FImpl->SyncingWidths = false;
}

void TTreeList::RefreshRow(int row) {
    if (Widget()) FImpl->Model->Row(row);
}

void TTreeList::RefreshCell(int row, int column) {
    if (Widget()) FImpl->Model->Cell(row, column);
}

int TTreeList::NodeCount() {
    Widget();
    return FImpl->Model->rowCount({});
}

std::string TTreeList::CellText(int row, int column) {
    // Without data or outside the rows the text is empty. The column is not checked here and
    // reaches the provider as given.
    return FData && row >= 0 && row < FData->RowCount() ? FData->CellText(row, column) : std::string();
}

// The provider's text is filled in before the hook runs, so the hook can read it and replace it
// along with colours and font. The model and the custom paint both get their style here.
TCellStyle TTreeList::CellStyle(int row, int column) {
    TCellStyle style;
    style.Text = CellText(row, column);
    DoCustomDrawCell(row, column, style);
    return style;
}

void TTreeList::DoCustomDrawCell(int row, int column, TCellStyle& style) {
    if (OnCustomDrawCell) OnCustomDrawCell(row, column, style);
}

bool TTreeList::CellReadOnly(int column) {
    return ReadOnly || column < 0 || column >= ColumnCount() || Column(column).ReadOnly;
}

std::string TTreeList::CellHint(int row, int column) {
    return OnCellHint && FData && row >= 0 && row < FData->RowCount() ? OnCellHint(this, row, column) : std::string();
}

bool TTreeList::EditCell(int row, int column) {
    Widget();
    QModelIndex index = FImpl->Model->index(row, column);
    // The model's flags carry the read-only switches of list and column, so both are respected
    // here.
    if (!index.isValid() || !(FImpl->Model->flags(index) & Qt::ItemIsEditable)) return false;
    FImpl->View->setCurrentIndex(index);
    FImpl->View->edit(index);
    // edit() returns nothing, so success is judged by whether an editor now exists. A veto from
    // OnEditing ends here with false.
    if (!FImpl->View->Editor(index)) return false;
    FImpl->View->EditIndex = index;
    return true;
}

QWidget* TTreeList::ActiveEditor() {
    Widget();
    return FImpl->View->EditIndex.isValid() ? FImpl->View->Editor(FImpl->View->EditIndex) : nullptr;
}

void TTreeList::PostEditor() {
    Widget();
    FImpl->View->Commit();
}

void TTreeList::CancelEditor() {
    Widget();
    FImpl->View->Cancel();
}

int TTreeList::FocusedRow() {
    Widget();
    QModelIndex i = FImpl->View->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TTreeList::SetFocusedRow(int row) {
    Widget();
    QModelIndex i = FImpl->Model->index(row, 0);
    // NoUpdate moves the focus without touching which rows are selected. A row out of range gives
    // an invalid index, which is not scrolled to.
    FImpl->View->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    if (i.isValid()) FImpl->View->scrollTo(i);
}

bool TTreeList::RowSelected(int row) {
    Widget();
    // Inside an update, rows already marked answer from the pending list, so a caller sees its own
    // changes at once. An entry of -1 means not touched, and the view's state counts.
    if (row >= 0 && row < static_cast<int>(FPendingSelection.size()) && FPendingSelection[static_cast<std::size_t>(row)] >= 0)
        return FPendingSelection[static_cast<std::size_t>(row)] > 0;
    return FImpl->View->selectionModel()->isRowSelected(row, {});
}

void TTreeList::SetRowSelected(int row, bool value) {
    Widget();
    QModelIndex i = FImpl->Model->index(row, 0);
    if (!i.isValid()) return;
    if (FUpdate > 0) {
        const int rows = FImpl->Model->rowCount({});
        // The index was found valid, so row is below rows and the write below stays inside the
        // list. With five rows, selecting row 2 first gives -1 -1 1 -1 -1.
        if (static_cast<int>(FPendingSelection.size()) < rows) FPendingSelection.resize(static_cast<std::size_t>(rows), -1);
        FPendingSelection[static_cast<std::size_t>(row)] = value ? 1 : 0;
        return;
    }
    FImpl->View->selectionModel()->select(
        i, (value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

// The view's selection becomes one range per run of selected rows, however the rows were chosen.
void TTreeList::ApplyPendingSelection() {
    if (FPendingSelection.empty()) return;
    std::vector<signed char> pending;
    // Taken out before anything else, so the list is empty on each early return and RowSelected
    // reads the view again.
    pending.swap(FPendingSelection);
    if (!Widget()) return;
    QItemSelectionModel* model = FImpl->View->selectionModel();
    const int rows = FImpl->Model->rowCount({}), columns = FImpl->Model->columnCount({});
    if (rows <= 0 || columns <= 0) return;
    bool changed = false;
    std::vector<bool> selected(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const bool now = model->isRowSelected(r, {});
        const signed char want = r < static_cast<int>(pending.size()) ? pending[static_cast<std::size_t>(r)] : -1;
        // A pending mark wins over the current state, and rows without one keep what they have.
        selected[static_cast<std::size_t>(r)] = want < 0 ? now : want > 0;
        changed = changed || selected[static_cast<std::size_t>(r)] != now;
    }
    // Marks that add up to the present selection cause no select call and hence no signals.
    if (!changed) return;
    QItemSelection ranges;
    for (int r = 0; r < rows;) {
        if (!selected[static_cast<std::size_t>(r)]) {
            ++r;
            continue;
        }
        // Finds the end of the run starting at r. Rows 1, 2, 3 and 6 become two ranges, 1 to 3 and
        // 6 to 6, which costs the selection model far less than one range per row.
        int last = r;
        while (last + 1 < rows && selected[static_cast<std::size_t>(last + 1)]) ++last;
        ranges.append(QItemSelectionRange(FImpl->Model->index(r, 0), FImpl->Model->index(last, columns - 1)));
        r = last + 1;
    }
    // Replaces the whole selection, which is why the ranges must also contain the rows that were
    // selected before and stay so.
    model->select(ranges, QItemSelectionModel::ClearAndSelect);
}

void TTreeList::StartRange(int row) {
    FRangeStart = row;
    FRangeEnd = row;
}

void TTreeList::EndRange(int row) {
    // Without an earlier StartRange the row serves as both ends.
    if (FRangeStart < 0) FRangeStart = row;
    FRangeEnd = row;
    Widget();
    auto [first, last] = GetRange();
    // The bracket turns the loop below into pending marks, which EndUpdate applies in a single
    // select, and it keeps the clearing quiet as well.
    BeginUpdate();
    // Marks left by an enclosing update would otherwise be merged into the new range.
    ClearPendingSelection();
    FImpl->View->selectionModel()->clearSelection();
    for (int r = first; r <= last; ++r) SetRowSelected(r, true);
    EndUpdate();
}

int TTreeList::GetSelectedRowCount() {
    Widget();
    if (!FPendingSelection.empty()) {
        int count = 0;
        // With changes pending the view's own count is out of date, so each row is asked through
        // RowSelected.
        for (int r = 0; r < FImpl->Model->rowCount({}); ++r) count += RowSelected(r) ? 1 : 0;
        return count;
    }
    return static_cast<int>(FImpl->View->selectionModel()->selectedRows().size());
}

std::vector<int> TTreeList::RangeColumns() {
    std::vector<int> r;
    for (int i = 0; i < ColumnCount(); ++i)
        if (!OnIncludeColumn || OnIncludeColumn(this, i)) r.push_back(i);
    return r;
}

void TTreeList::BeginUpdate() {
    // Brackets nest, and only the outermost one stops the painting. View is tested directly, so
    // opening a bracket does not create the widget.
    if (FUpdate++ == 0 && FImpl->View) FImpl->View->setUpdatesEnabled(false);
}

void TTreeList::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, which keeps the count from going negative.
    if (FUpdate <= 0) return;
    if (FUpdate == 1) {
        // Still inside the bracket, so the grid's own selection notices stay quiet.
        try {
            ApplyPendingSelection();
        } catch (...) {
            FUpdate = 0;
            throw;
        }
    }
    if (--FUpdate > 0) return;
    // Done once the count is back at 0 and before painting is switched on again, so several moves
    // in one bracket cost one layout and the steps between are not shown.
    if (FColumnsMoved) ShowMovedColumns();
    if (FImpl->View) FImpl->View->setUpdatesEnabled(true);
}

void TTreeList::ClickHeader(int column) {
    Widget();
    // Sends the header's own signal, so the call takes the same path to OnHeaderClick as a real
    // click.
    emit FImpl->View->header()->sectionClicked(column);
}

} // namespace UiKit
