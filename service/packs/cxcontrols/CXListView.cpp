// The pack's list view over the kit's list view (a Qt tree widget): items are rows whose texts the items
// hold, sorting is the tree widget's stable sort through the rows' comparison, owner-drawn rows are painted
// by a delegate on the control's drawing canvas, the header is a header view of ours that paints its sections
// on the same canvas and keeps its sections fixed when column resizing is refused.

#include "service/packs/cxcontrols/CXListView.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/PaintedWidget.h"
#include "service/packs/cxcontrols/CXComCtrls.h"
#include "service/packs/cxcontrols/CXRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace CXControls {

using UiKit::TCanvas;
using UiKit::TEdges;

namespace {

constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;
// Row and header texts share these flags: one line, centred vertically, cut with an ellipsis when
// too long, and an ampersand drawn as itself instead of underlining the next letter.
constexpr unsigned TextFlags =
    DT_END_ELLIPSIS | DT_NOPREFIX | UiKit::DT_SINGLELINE | UiKit::DT_VCENTER; // 0x8824
constexpr int TextMargin = 4;
constexpr int ImageMargin = 2;
// The hook maps the keypad's plus and minus to these codes, so that KeyDownBefore can tell them
// from the same signs on the main keys.
constexpr std::uint16_t VK_ADD = 0x6B, VK_SUBTRACT = 0x6D;

// Takes the first byte of the C library's decimal and thousands separators. An empty one leaves
// the default of TListSortLocale in place, as do the date and time separators, which are not asked
// for here.
TListSortLocale InitialLocale() {
    TListSortLocale l;
    if (const lconv* c = localeconv()) {
        if (c->decimal_point && *c->decimal_point) l.DecimalSeparator = *c->decimal_point;
        if (c->thousands_sep && *c->thousands_sep) l.ThousandSeparator = *c->thousands_sep;
    }
    return l;
}

TListSortLocale& Locale() {
    // One set of separators serves all list views. It is read from the C locale at first use, so a
    // later change of that locale has no effect here; SetListSortLocale replaces it.
    static TListSortLocale locale = InitialLocale();
    return locale;
}

unsigned AlignFlags(UiKit::TAlignment a) {
    return a == UiKit::taRightJustify ? UiKit::DT_RIGHT
           : a == UiKit::taCenter     ? UiKit::DT_CENTER
                                      : UiKit::DT_LEFT;
}

// An empty part, a sign or a blank fails, so the atoi calls that follow see plain digits.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept, so the number of parts is the number of separators plus one: "1//2" gives
// "1", "" and "2", and an empty text gives one empty part.
std::vector<std::string_view> SplitOn(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Month/day/year as the platform's short date reads it; two-digit years in the 50-year window around 2000.
bool ParseDate(std::string_view s, double& value) {
    const auto parts = SplitOn(s, Locale().DateSeparator);
    if (parts.size() != 3 || !AllDigits(parts[0]) || !AllDigits(parts[1]) || !AllDigits(parts[2]))
        return false;
    const int month = std::atoi(std::string(parts[0]).c_str()),
              day = std::atoi(std::string(parts[1]).c_str());
    int year = std::atoi(std::string(parts[2]).c_str());
    // Years written with one or two digits get a century: 49 becomes 2049 and 50 becomes 1950. The
    // length decides, not the value, so "0050" stays the year 50.
    if (parts[2].size() <= 2) year += year < 50 ? 2000 : 1900;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before the day because it indexes the table of month lengths; a month of
    // 13 must end the test before that lookup. In 2024 February allows 28 + 1 days.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days[month - 1] + (month == 2 && leap ? 1 : 0))
        return false;
    value = Rtl::EncodeDate(year, month, day);
    return true;
}

// hours:minutes[:seconds[.milliseconds]] with an optional AM or PM.
bool ParseTime(std::string_view s, double& value) {
    std::string t = Rtl::Trim(s);
    // Three states: -1 for no suffix, 0 for AM, 1 for PM. The suffix is cut off before splitting,
    // since otherwise the last part would fail the digit test.
    int pm = -1;
    if (t.size() > 2) {
        const std::string tail = Rtl::UpperCase(t.substr(t.size() - 2));
        if (tail == "AM" || tail == "PM") {
            pm = tail == "PM";
            t = Rtl::Trim(t.substr(0, t.size() - 2));
        }
    }
    const auto parts = SplitOn(t, Locale().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!AllDigits(parts[0]) || !AllDigits(parts[1])) return false;
    h = std::atoi(std::string(parts[0]).c_str());
    m = std::atoi(std::string(parts[1]).c_str());
    if (parts.size() == 3) {
        auto secParts = SplitOn(parts[2], '.');
        if (secParts.size() > 2 || !AllDigits(secParts[0]) ||
            (secParts.size() == 2 && !AllDigits(secParts[1])))
            return false;
        sec = std::atoi(std::string(secParts[0]).c_str());
        if (secParts.size() == 2) ms = std::atoi(std::string(secParts[1]).c_str());
    }
    if (pm >= 0) {
        if (h < 1 || h > 12) return false;
        // The remainder turns hour 12 into 0 before the PM half is added: 12 AM gives 0, 12 PM
        // gives 12 and 7 PM gives 19.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || m > 59 || sec > 59 || ms > 999) return false;
    value = Rtl::EncodeTime(h, m, sec, ms);
    return true;
}

int Sign(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// Locale-aware, case-sensitive comparison of two texts.
int CompareStr(const std::string& a, const std::string& b) {
    const int r = QString::localeAwareCompare(QString::fromStdString(a), QString::fromStdString(b));
    // Texts the locale ranks as equal are ordered by their bytes, so the result is 0 for identical
    // texts alone and the order of near-equal ones does not depend on where they stood.
    return r < 0 ? -1 : r > 0 ? 1 : (a < b ? -1 : a > b ? 1 : 0);
}

bool SameTextPrefix(const std::string& text, const std::string& find) {
    const QString t = QString::fromStdString(text), f = QString::fromStdString(find);
    // Compares just as many characters as are sought, ignoring case. A text shorter than the
    // sought one does not match, and an empty search matches any text.
    return t.left(f.size()).compare(f, Qt::CaseInsensitive) == 0;
}

TEdges ToEdges(const QRect& r) {
    // QRect's right and bottom are the last pixel inside, while the edges used here lie one past
    // it: a rectangle at 0 that is 10 wide has right() 9 and becomes Right 10.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// The comparison of the sort in progress: shared by all list views, set right before each sort.
struct TSortState {
    TCustomCXListView* View = nullptr;
    int Column = -1;
    int Direction = 1;
    std::function<int(TListItem*, TListItem*)> Compare;
};
TSortState& SortState() {
    static TSortState state;
    return state;
}

} // namespace

const TListSortLocale& ListSortLocale() {
    return Locale();
}
void SetListSortLocale(const TListSortLocale& locale) {
    Locale() = locale;
}

bool ListTextAsNumber(const std::string& text, double& value) {
    // The text up to the first blank counts, so a unit after the number does not matter: "12 MB"
    // is read as 12.
    std::string t = text.substr(0, text.find(' '));
    if (Rtl::TryStrToFloat(t, value)) return true;
    const TListSortLocale& l = Locale();
    std::string u;
    // The second attempt drops the thousands separators and turns the decimal separator into a
    // point. With a point for thousands and a comma for decimals, "1.234.567,5" becomes
    // "1234567.5".
    for (char c : t) {
        if (c == l.ThousandSeparator) continue;
        u += c == l.DecimalSeparator ? '.' : c;
    }
    return Rtl::TryStrToFloat(u, value);
}

bool ListTextAsDateTime(const std::string& text, double& value) {
    const TListSortLocale& l = Locale();
    const auto first = text.find(l.DateSeparator);
    bool hasDate = first != std::string::npos;
    // A date needs a second date separator, so "1/2" is not taken for one. This is a quick test
    // for the kind of text; ParseDate does the full check.
    if (hasDate && first + 1 < text.size())
        hasDate = text.find(l.DateSeparator, first + 1) != std::string::npos;
    const bool hasTime = text.find(l.TimeSeparator) != std::string::npos;
    value = 0;
    if (!hasDate && !hasTime) return false;
    const std::string t = Rtl::Trim(text);
    if (hasDate && hasTime) {
        const auto blank = t.find(' ');
        double d = 0, tm = 0;
        if (blank == std::string::npos || !ParseDate(t.substr(0, blank), d) ||
            !ParseTime(t.substr(blank + 1), tm))
            return false;
        // For a day number below zero the time is subtracted, so that its fraction still counts
        // away from the whole day: -2 with a time of 0.25 gives -2.25.
        value = d + (d < 0 ? -tm : tm);
        return true;
    }
    return hasDate ? ParseDate(t, value) : ParseTime(t, value);
}

// ---- The rows of the tree widget

class TListRow : public QTreeWidgetItem {
public:
    // Row and item are tied together here: the item learns its row, and the row owns the item from
    // now on. Deleting a row, alone or through the tree's clear, deletes its item too, so pointers
    // to the item end with it.
    explicit TListRow(TListItem* item) : QTreeWidgetItem(UserType), Item(item) { item->FRow = this; }
    ~TListRow() override { delete Item; }
    QVariant data(int column, int role) const override {
        if (role == Qt::DisplayRole) {
            // The texts live in the item and not in the tree widget's storage. Column 0 is the
            // caption and column k is sub-item k - 1; a column beyond the sub-items shows as
            // empty.
            if (column == 0) return QString::fromStdString(Item->FCaption);
            const auto k = static_cast<std::size_t>(column - 1);
            return k < Item->FSubItems.size() ? QString::fromStdString(Item->FSubItems[k]) : QString();
        }
        if (role == Qt::TextAlignmentRole) {
            TCustomCXListView* v = Item->FOwner;
            // The alignment is read from the column each time it is asked for. Tree columns
            // without a column record, such as the one AddItem makes for a view that has none,
            // fall through to the base class.
            if (column >= 0 && column < v->ColumnCount()) {
                const auto a = v->Column(column).Alignment;
                return int((a == UiKit::taRightJustify ? Qt::AlignRight
                            : a == UiKit::taCenter     ? Qt::AlignHCenter
                                                       : Qt::AlignLeft) |
                           Qt::AlignVCenter);
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        auto& s = SortState();
        // Outside a sort started by DoSort there is no comparison, and the tree widget's own order
        // applies.
        if (!s.Compare) return QTreeWidgetItem::operator<(other);
        // Strictly below zero: a stable sort needs equal rows to be "not less" in both directions.
        // The cast holds because AddItem and InsertItem put rows of this class into the tree.
        return s.Compare(Item, static_cast<const TListRow&>(other).Item) < 0;
    }
    TListItem* Item;
};

// ---- Items

int TListItem::Index() const {
    // The position is looked up in the tree at each call, since sorting and insertion move rows;
    // -1 means the item has no row or the row is in no tree.
    QTreeWidget* w = FRow ? FRow->treeWidget() : nullptr;
    return w ? w->indexOfTopLevelItem(FRow) : -1;
}

void TListItem::Changed() {
    // The tree widget does not see a change of the item's own texts, so the visible part is
    // repainted here. An item not yet in a tree has nothing to repaint.
    if (QTreeWidget* w = FRow ? FRow->treeWidget() : nullptr) w->viewport()->update();
}

void TListItem::SetCaption(const std::string& value) {
    FCaption = value;
    Changed();
}

void TListItem::AddSubItem(const std::string& text) {
    FSubItems.push_back(text);
    Changed();
}

void TListItem::SetSubItem(int index, const std::string& text) {
    if (index < 0) return;
    // Writing past the end fills the gap with empty texts: setting index 3 with one sub-item
    // present gives four, of which 1 and 2 are empty. A negative index is ignored.
    if (static_cast<std::size_t>(index) >= FSubItems.size())
        FSubItems.resize(static_cast<std::size_t>(index) + 1);
    FSubItems[static_cast<std::size_t>(index)] = text;
    Changed();
}

bool TListItem::Selected() const {
    return FRow && FRow->isSelected();
}
void TListItem::SetSelected(bool value) {
    if (FRow) FRow->setSelected(value);
}

bool TListItem::Focused() const {
    QTreeWidget* w = FRow ? FRow->treeWidget() : nullptr;
    return w && w->currentItem() == FRow;
}

void TListItem::SetFocused(bool value) {
    QTreeWidget* w = FRow ? FRow->treeWidget() : nullptr;
    if (!w) return;
    // NoUpdate moves the focus without touching the selection. Taking the focus away acts just
    // when this row has it, so another row's focus stays.
    if (value)
        w->setCurrentItem(FRow, 0, QItemSelectionModel::NoUpdate);
    else if (w->currentItem() == FRow)
        w->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

void TListItem::SetDropHighlighted(bool value) {
    FDropHighlighted = value;
    Changed();
}

// Copies texts, image indexes and Data. Focus, selection and the drop highlight belong to the
// row's place in the view; MoveItem carries the focus and the highlight over itself.
void TListItem::Assign(const TListItem& source) {
    FCaption = source.FCaption;
    FSubItems = source.FSubItems;
    ImageIndex = source.ImageIndex;
    StateIndex = source.StateIndex;
    OverlayIndex = source.OverlayIndex;
    Data = source.Data;
    Changed();
}

// ---- Settings

const Rtl::TPropertyTable& TCXLVSaveSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using S = TCXLVSaveSettings;
        Rtl::TPropertyTableBuilder<S> b;
        b.Property("AutoSave", &S::AutoSave)
            .Default(0)
            .Property("RegistryKey", &S::RegistryKey)
            .Property("SaveColumnSizes", &S::SaveColumnSizes)
            .Default(1)
            .Property("SaveCurrentSort", &S::SaveCurrentSort)
            .Default(1);
        return b.Build();
    }();
    return table;
}

// Writes the widths as one comma-separated text, such as "120,60,80". The sizes must hold at least
// colCount entries, since a shorter vector makes at() throw.
void TCXLVSaveSettings::StoreColumnSizes(int colCount, const std::vector<int>& sizes) {
    if (colCount < 1) return;
    std::string text;
    for (int i = 0; i < colCount; ++i) {
        if (i) text += ',';
        text += Rtl::IntToStr(sizes.at(static_cast<std::size_t>(i)));
    }
    TRegIniFile reg(RegistryKey);
    reg.WriteString("Columns", "Sizes", text);
}

// The caller fills sizes with the present widths first. A piece that is missing or not a number
// leaves its entry alone, so "120,x,80" changes the first and third; with nothing stored, -1 in
// the first entry tells ReadSettings to leave the columns as they are.
void TCXLVSaveSettings::ReadColumnSizes(int colCount, std::vector<int>& sizes) {
    if (colCount < 1) return;
    TRegIniFile reg(RegistryKey);
    std::string text = reg.ReadString("Columns", "Sizes", "");
    if (text.empty()) {
        sizes.at(0) = -1;
        return;
    }
    for (int i = 0; i < colCount && !text.empty(); ++i) {
        const auto comma = text.find(',');
        const std::string piece = text.substr(0, comma);
        text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
        std::int32_t v;
        if (Rtl::TryStrToInt(piece, v)) sizes.at(static_cast<std::size_t>(i)) = v;
    }
}

void TCXLVSaveSettings::StoreCurrentSort(bool ascending, int sortColumn) {
    TRegIniFile reg(RegistryKey);
    reg.WriteBool("Sort", "Ascending", ascending);
    reg.WriteInteger("Sort", "SortCol", sortColumn);
}

void TCXLVSaveSettings::ReadCurrentSort(bool& ascending, int& sortColumn) {
    TRegIniFile reg(RegistryKey);
    ascending = reg.ReadBool("Sort", "Ascending", true);
    sortColumn = reg.ReadInteger("Sort", "SortCol", 0);
}

// ---- Delegate, header and the widget's hooks

class TCXListDelegate : public QStyledItemDelegate {
public:
    TCXListDelegate(TCustomCXListView* owner, QObject* parent) : QStyledItemDelegate(parent), FOwner(owner) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The owner-drawn height replaces the style's own. The constructor asks for uniform row
        // heights, so this one value serves for all the rows rather than being measured row by
        // row.
        if (FOwner->FStyle == lvOwnerDrawFixed) s.setHeight(FOwner->RowHeight());
        return s;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (FOwner->FStyle != lvOwnerDrawFixed) return QStyledItemDelegate::paint(painter, option, index);
        // The whole row is drawn with its first cell; the other cells were drawn with it.
        if (index.column() != 0 || !FOwner->FCanvas) return;
        auto* w = static_cast<QTreeWidget*>(FOwner->Widget());
        QRect row = option.rect;
        int width = 0;
        for (int c = 0; c < w->columnCount(); ++c)
            width += w->header()->sectionSize(c);
        // The row is at least as wide as the viewport plus its scroll offset, so the background
        // reaches the right edge when the columns together are narrower than the view.
        row.setWidth(std::max(width, w->viewport()->width() + w->horizontalScrollBar()->value()));
        TOwnerDrawState state;
        if (option.state & QStyle::State_Selected) state.Include(odSelected);
        if (option.state & QStyle::State_HasFocus) state.Include(odFocused);
        painter->save();
        TCanvas& canvas = *FOwner->FCanvas;
        // The canvas borrows Qt's painter between Begin and End. Font and brush are set anew for
        // each row, because drawing the row before may have left selection colours in them.
        canvas.Begin(painter);
        canvas.Font().Assign(FOwner->Font());
        canvas.Brush().SetColor(FOwner->Color());
        canvas.Brush().SetStyle(UiKit::bsSolid);
        bool defaultDrawing = false, fullRowSelect = false;
        // An exception must not travel through Qt's painting code. The canvas and painter are put
        // back first, then the application object reports it, and painting goes on with the next
        // row.
        try {
            FOwner->ProcessDrawItemMsg(index.row(), ToEdges(row), state, defaultDrawing, fullRowSelect);
        } catch (...) {
            canvas.End();
            painter->restore();
            Rtl::Application()->HandleException(nullptr, std::current_exception());
            return;
        }
        canvas.End();
        painter->restore();
    }

private:
    TCustomCXListView* FOwner;
};

class TCXListHeader : public QHeaderView {
public:
    explicit TCXListHeader(TCustomCXListView* owner) : QHeaderView(Qt::Horizontal), FOwner(owner) {
        setSectionsClickable(true);
        // The last section is not stretched, so the widths recorded for the columns, and later
        // saved, are the ones that were set or dragged. With a minimum of 0 a column can be
        // dragged down to nothing.
        setStretchLastSection(false);
        setMinimumSectionSize(0);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    int Pressed = -1;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
        // Without owner drawing, or while no canvas exists, Qt paints the section itself;
        // SetColumnsOwnerDrawFlag sets the flag and the canvas together.
        if (!FOwner->FHeaderOwnerDrawn || !FOwner->FCanvas)
            return QHeaderView::paintSection(painter, rect, logical);
        painter->save();
        TCanvas& canvas = *FOwner->FCanvas;
        canvas.Begin(painter);
        bool defaultDrawing = false;
        try {
            FOwner->ProcessDrawHeaderMsg(logical, ToEdges(rect), logical == Pressed, defaultDrawing);
        } catch (...) {
            canvas.End();
            painter->restore();
            Rtl::Application()->HandleException(nullptr, std::current_exception());
            return;
        }
        canvas.End();
        painter->restore();
    }
    void mousePressEvent(QMouseEvent* e) override {
        const int handle = HandleAt(e->pos().x());
        // A press on a divider starts a resize, so no section is shown as pressed then.
        Pressed = handle < 0 ? logicalIndexAt(e->pos()) : -1;
        QHeaderView::mousePressEvent(e);
        viewport()->update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class goes first because it emits sectionClicked, which runs ColClick and
        // perhaps a sort; the section is shown as released after that.
        QHeaderView::mouseReleaseEvent(e);
        Pressed = -1;
        viewport()->update();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const int handle = HandleAt(e->pos().x());
        if (handle >= 0 && !FOwner->FNoColumnResize) {
            // A double click on a divider fits the column, and the control keeps the width it now has.
            static_cast<QTreeView*>(parentWidget())->resizeColumnToContents(handle);
            if (handle < FOwner->ColumnCount()) FOwner->Column(handle).Width = sectionSize(handle);
            return;
        }
        QHeaderView::mouseDoubleClickEvent(e);
    }

private:
    // The section whose right divider is under x (within 4 pixels), or -1.
    int HandleAt(int x) const {
        // Measures to both sides of each right edge: with an edge at 100, x from 96 to 104 hits
        // it. Where two edges lie that close together, the lower section index wins.
        for (int i = 0; i < count(); ++i) {
            const int edge = sectionViewportPosition(i) + sectionSize(i);
            if (std::abs(x - edge) <= 4) return i;
        }
        return -1;
    }
    TCustomCXListView* FOwner;
};

class TCXListHook : public QObject {
public:
    explicit TCXListHook(TCustomCXListView* owner, QObject* parent) : QObject(parent), FOwner(owner) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QTreeWidget*>(FOwner->Widget());
        switch (e->type()) {
        case QEvent::KeyPress: {
            // The filter is installed on the tree and on its viewport; keys are taken from the
            // tree alone, so that one press is not handled twice.
            if (o != w) break;
            auto* k = static_cast<QKeyEvent*>(e);
            std::uint16_t key = static_cast<std::uint16_t>(UiKit::VirtualKeyOf(k->key()));
            if (k->modifiers() & Qt::KeypadModifier) {
                if (k->key() == Qt::Key_Plus) key = VK_ADD;
                if (k->key() == Qt::Key_Minus) key = VK_SUBTRACT;
            }
            const std::uint16_t before = key;
            // KeyDownBefore may clear the key to swallow the press, or change it to have another
            // one handled in its place.
            FOwner->KeyDownBefore(key, UiKit::ShiftOf(k->modifiers()));
            if (before && !key) return true;
            if (key != before) {
                // Handed on as the key it became.
                QKeyEvent changed(QEvent::KeyPress, key == VK_SUBTRACT ? Qt::Key_Minus : k->key(),
                                  k->modifiers());
                // The new event passes through this filter again. A minus with the keypad flag
                // becomes VK_SUBTRACT, which KeyDownBefore leaves unchanged, so the second pass
                // goes on to the tree widget.
                QApplication::sendEvent(o, &changed);
                return true;
            }
            // The type-ahead search of the sort column replaces the view's own search.
            if (FOwner->ColumnSearch && k->text().size() == 1 && k->text()[0].unicode() >= 32 &&
                k->text()[0].unicode() < 128 && !(k->modifiers() & Qt::ControlModifier))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            if (o != w) break;
            auto* k = static_cast<QKeyEvent*>(e);
            std::uint16_t key = static_cast<std::uint16_t>(UiKit::VirtualKeyOf(k->key()));
            const std::uint16_t before = key;
            // The column search runs on release, with the character typed. KeyUp clears the key
            // when it has used the character, and the release then stops here.
            FOwner->KeyUp(key, k->text().toStdString());
            if (before && !key) return true;
            break;
        }
        case QEvent::Show:
            // Showing can happen many times, for instance after hiding; just the first one counts
            // as the creation of the window.
            if (o == w && !FShown) {
                FShown = true;
                FOwner->WindowCreated();
            }
            break;
        case QEvent::PaletteChange:
            // The system colours changed: the arrows are drawn again.
            if (o == w && FOwner->FShowSortArrows)
                FOwner->CreateSortBmps(FOwner->FSortBmps[0], FOwner->FSortBmps[1]);
            break;
        case QEvent::WhatsThis: {
            auto* h = static_cast<QHelpEvent*>(e);
            FOwner->HelpRequest(h->globalPos().x(), h->globalPos().y());
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    TCustomCXListView* FOwner;
    bool FShown = false;
};

// ---- The list view

namespace {
QTreeWidget* Tree(UiKit::TControl* c) {
    return static_cast<QTreeWidget*>(c->Widget());
}
} // namespace

TCustomCXListView::TCustomCXListView(Rtl::TComponent* owner)
    : TListView(owner), FSaveSettings(Rtl::New<TCXLVSaveSettings>()) {
    QTreeWidget* w = Tree(this);
    auto* header = new TCXListHeader(this);
    // The tree widget takes the header over, and so its deletion. It is set before any column
    // exists, so later columns get their sections in this one.
    w->setHeader(header);
    w->setColumnCount(0);
    auto* delegate = new TCXListDelegate(this, w);
    w->setItemDelegate(delegate);
    // An editor closed without its text taken is a cancelled edit.
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, w, [this] {
        if (FEditing) EndEditLabel(false, {});
    });
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->setAllColumnsShowFocus(true);
    w->setUniformRowHeights(true);
    auto* hook = new TCXListHook(this, w);
    w->installEventFilter(hook);
    w->viewport()->installEventFilter(hook);
    QObject::connect(header, &QHeaderView::sectionClicked, w, [this](int section) { ColClick(section); });
    // Keeps the recorded width equal to the section's after a drag as well as after a resize by
    // code, so WriteSettings can save the records without asking the header.
    QObject::connect(header, &QHeaderView::sectionResized, w, [this](int section, int, int size) {
        if (section >= 0 && section < ColumnCount()) FColumns[static_cast<std::size_t>(section)].Width = size;
    });
    // A changed text ends the edit here with FEditing cleared, so the editor's closing, which
    // comes after, is no longer taken for a cancelled edit. Changes to other rows or outside an
    // edit are ignored.
    QObject::connect(w, &QTreeWidget::itemChanged, w, [this](QTreeWidgetItem* row, int column) {
        if (FEditing && row == FEditing->FRow && column == 0) {
            // The text editor of the tree widget wrote its text into the row's own storage.
            std::string text = row->QTreeWidgetItem::data(0, Qt::EditRole).toString().toStdString();
            EndEditLabel(true, text);
        }
    });
    // The clock is held in a member, so that it can be replaced. A steady clock keeps the gap
    // between two typed keys right when the system time is set.
    MilliClock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    SetViewStyle(UiKit::vsReport);
}

TCustomCXListView::~TCustomCXListView() {
    FreeSortBmps();
    delete FCanvas;
    FCanvas = nullptr;
    Rtl::FreeAndNil(FSaveSettings);
}

void TCustomCXListView::BeforeDestruction() {
    // The settings are written while the columns and FSaveSettings still exist; the destructor
    // frees the latter.
    WindowDestroyed();
    TListView::BeforeDestruction();
}

const Rtl::TPropertyTable& TCustomCXListView::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using L = TCustomCXListView;
        Rtl::TPropertyTableBuilder<L> b;
        b.Property("AutoColumnSort", &L::AutoColumnSort, &L::SetAutoColumnSort)
            .Default(acsNoSort)
            .Property("AutoSortStyle", &L::AutoSortStyle, &L::SetAutoSortStyle)
            .Default(assSmart)
            .Property("AutoResort", &L::AutoResort, &L::SetAutoResort)
            .Default(1)
            .Property("AutoSortAscending", &L::AutoSortAscending, &L::SetAutoSortAscending)
            .Default(1)
            .Property("ColumnSearch", &L::ColumnSearch)
            .Default(0)
            .Property("NoColumnResize", &L::NoColumnResize, &L::SetNoColumnResize)
            .Property("ShowSortArrows", &L::ShowSortArrows, &L::SetShowSortArrows)
            .Default(0)
            .Property("ReverseSortArrows", &L::ReverseSortArrows, &L::SetReverseSortArrows)
            .Default(0)
            .Property("SaveSettings", &L::SaveSettings, &L::SetSaveSettings)
            .Property("Style", &L::Style, &L::SetStyle)
            .Default(lvStandard)
            .ReadOnly("Version", &L::GetVersion);
        return b.Build();
    }();
    return table;
}

// ---- Columns and items

int TCustomCXListView::AddColumn(const std::string& caption, int width, UiKit::TAlignment alignment) {
    QTreeWidget* w = Tree(this);
    // The record comes first, so that ColumnCount() already covers the new section when the header
    // reports its size. Without it the handler of sectionResized would drop that width.
    FColumns.push_back({caption, alignment, width});
    const int n = ColumnCount() - 1;
    w->setColumnCount(n + 1);
    w->headerItem()->setText(n, QString::fromStdString(caption));
    w->headerItem()->setTextAlignment(n, (alignment == UiKit::taRightJustify ? Qt::AlignRight
                                          : alignment == UiKit::taCenter     ? Qt::AlignHCenter
                                                                             : Qt::AlignLeft) |
                                             Qt::AlignVCenter);
    w->header()->resizeSection(n, width);
    ApplyHeaderMode();
    return n;
}

int TCustomCXListView::GetCurrentColumnWidth(int index) {
    QTreeWidget* w = Tree(this);
    // A column the tree widget does not have yet answers with its recorded width.
    return index < w->columnCount() ? w->header()->sectionSize(index) : Column(index).Width;
}

void TCustomCXListView::SetColumnWidth(int index, int width) {
    // The width is recorded and then applied. The header's sectionResized handler writes the same
    // value back; fixed sections take a width set by code too, since the fixed mode stops just the
    // user.
    Column(index).Width = width;
    Tree(this)->header()->resizeSection(index, width);
}

TListItem* TCustomCXListView::ItemOfRow(QTreeWidgetItem* row) const {
    return row ? static_cast<TListRow*>(row)->Item : nullptr;
}

TListItem* TCustomCXListView::AddItem(const std::string& caption) {
    auto* item = new TListItem(this);
    // The caption is set before the row exists, so OnInsert and an automatic sort in ItemInserted
    // already see it. That sort may place the item elsewhere than at the end; the returned pointer
    // stays valid, a remembered index may not.
    item->FCaption = caption;
    QTreeWidget* w = Tree(this);
    if (w->columnCount() == 0) w->setColumnCount(1);
    w->addTopLevelItem(new TListRow(item));
    ItemInserted(item);
    return item;
}

TListItem* TCustomCXListView::InsertItem(int index) {
    auto* item = new TListItem(this);
    QTreeWidget* w = Tree(this);
    if (w->columnCount() == 0) w->setColumnCount(1);
    // An index outside the list is drawn to the nearest end: with 3 items, -1 inserts at 0 and 9
    // at 3. The item is still blank when OnInsert and an automatic sort run.
    w->insertTopLevelItem(std::clamp(index, 0, w->topLevelItemCount()), new TListRow(item));
    ItemInserted(item);
    return item;
}

void TCustomCXListView::ItemInserted(TListItem* item) {
    // The handler comes before the sort, so texts it fills in take part in the ordering.
    if (OnInsert) OnInsert(this, item);
    if (FAutoResort) Resort();
}

void TCustomCXListView::DeleteItem(int index) {
    // The row's destructor deletes the item, so an edit in progress on it must be forgotten first;
    // otherwise the closing editor would lead EndEditLabel to a deleted item.
    if (FEditing && FEditing->Index() == index) FEditing = nullptr;
    delete Tree(this)->takeTopLevelItem(index);
}

int TCustomCXListView::ItemCount() {
    return Tree(this)->topLevelItemCount();
}

TListItem* TCustomCXListView::Item(int index) {
    return ItemOfRow(Tree(this)->topLevelItem(index));
}

void TCustomCXListView::Clear() {
    // Forgotten before the rows go, because closing the editor would otherwise end an edit on an
    // item that no longer exists.
    FEditing = nullptr;
    Tree(this)->clear();
}

TListItem* TCustomCXListView::Selected() {
    QTreeWidget* w = Tree(this);
    // With several items selected the focused one is preferred. Otherwise the lowest index is
    // sought, since selectedItems() promises no item order.
    if (w->currentItem() && w->currentItem()->isSelected()) return ItemOfRow(w->currentItem());
    const auto rows = w->selectedItems();
    if (rows.isEmpty()) return nullptr;
    // The first selected in item order.
    QTreeWidgetItem* first = rows.front();
    for (QTreeWidgetItem* r : rows)
        if (w->indexOfTopLevelItem(r) < w->indexOfTopLevelItem(first)) first = r;
    return ItemOfRow(first);
}

TListItem* TCustomCXListView::ItemFocused() {
    return ItemOfRow(Tree(this)->currentItem());
}

TListItem* TCustomCXListView::GetItemAt(int x, int y) {
    QTreeWidget* w = Tree(this);
    // x and y are relative to the whole widget, header included, while itemAt expects viewport
    // coordinates; without the mapping the hit would be off by the header's height.
    const QPoint p = w->viewport()->mapFrom(w, QPoint(x, y));
    return ItemOfRow(w->itemAt(p));
}

void TCustomCXListView::SetMultiSelect(bool value) {
    FMultiSelect = value;
    Tree(this)->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
}

void TCustomCXListView::SetSmallImages(UiKit::TImageList* value) {
    FSmallImages = value;
    // An owner-drawn row may have to be as tall as an image. During loading the layout is left for
    // later.
    if (FStyle == lvOwnerDrawFixed && !IsLoading()) Reconfigure();
}

TListColumn* TCustomCXListView::GetActualColumn(int index) {
    Widget();
    return index >= 0 && index < ColumnCount() ? &Column(index) : nullptr;
}

std::string TCustomCXListView::GetSubItemText(int index, int subItem) {
    TListItem* item = Item(index);
    if (!item) return {};
    // Sub-item -1 stands for the caption, as in the drawing and sorting code; an unknown item or
    // sub-item gives an empty text.
    if (subItem < 0) return item->Caption();
    return static_cast<std::size_t>(subItem) < item->SubItems().size()
               ? item->SubItems()[static_cast<std::size_t>(subItem)]
               : std::string();
}

// ---- Sorting

void TCustomCXListView::SetAutoColumnSort(TAutoColumnSort value) {
    if (value == FAutoColumnSort) return;
    FAutoColumnSort = value;
    if (value != acsNoSort) Resort();
}

void TCustomCXListView::SetAutoSortStyle(TAutoSortStyle value) {
    if (value == FAutoSortStyle) return;
    FAutoSortStyle = value;
    Resort();
}

void TCustomCXListView::SetAutoSortAscending(bool value) {
    if (value == FAutoSortAscending) return;
    // Sets the direction for the first click on a column and also the present one. The rows stay
    // as they are until the next sort.
    FAutoSortAscending = value;
    FCurrentSortAscending = value;
}

void TCustomCXListView::SetCurrentSortAscending(bool value) {
    if (value == FCurrentSortAscending) return;
    // Changes the recorded direction and repaints the header's arrow; it does not sort by itself.
    FCurrentSortAscending = value;
    InvalidateColumnHeader(FLastColumnClicked);
}

void TCustomCXListView::SetLastColumnClicked(int value) {
    if (value == FLastColumnClicked) return;
    const int old = FLastColumnClicked;
    FLastColumnClicked = value;
    // The arrow leaves one section and appears in another, so both need repainting.
    if (FShowSortArrows) {
        InvalidateColumnHeader(old);
        InvalidateColumnHeader(value);
    }
}

// Sorts at once, even inside BeginUpdate; Resort is the call that waits. Column 0 sorts by
// caption, column k by sub-item k - 1. OnSortBegin comes before the first comparison and
// OnSortFinished after the rows stand in their new order.
void TCustomCXListView::DoSort(int column, bool ascending) {
    // Cleared before the callbacks, so that a Resort one of them asks for during an update stays
    // noted for EndUpdate.
    FSortPending = false;
    SetLastColumnClicked(column);
    // The callbacks hear the direction the sort applies.
    SortBegin(column, ascending);
    TSortState& s = SortState();
    // The rows find their comparison through shared state, so the former state is kept and put
    // back on both ways out. A sort started from inside another one's callback then leaves the
    // outer comparison intact.
    const TSortState saved = s;
    s.View = this;
    s.Direction = ascending ? 1 : -1;
    s.Column = column - 1;
    const int sortColumn = s.Column, direction = s.Direction;
    if (OnSortItems) {
        s.Compare = [this, sortColumn, direction](TListItem* a, TListItem* b) {
            int result = 0;
            SortItems(a, b, sortColumn, result);
            // The direction is applied here, so a handler answers as for ascending order whichever
            // way the sort runs.
            return result * direction;
        };
    } else {
        s.Compare = [this, sortColumn, direction](TListItem* a, TListItem* b) {
            if (!a || !b) return 0;
            try {
                auto text = [sortColumn](TListItem* i) -> const std::string& {
                    static const std::string empty;
                    if (sortColumn < 0) return i->Caption();
                    // Returns references to the texts, not copies, as this runs for each
                    // comparison; the static empty text stands in for a sub-item the item does not
                    // have.
                    const auto k = static_cast<std::size_t>(sortColumn);
                    return k < i->SubItems().size() ? i->SubItems()[k] : empty;
                };
                const std::string &x = text(a), &y = text(b);
                int r;
                double dx, dy;
                // The kind is chosen per pair and both texts must fit it: "9" and "10" compare as
                // numbers, giving 9 first, while "9" and "abc" compare as text. Dates are tried
                // before numbers.
                if (FAutoSortStyle == assSmart && ListTextAsDateTime(x, dx) && ListTextAsDateTime(y, dy))
                    r = Sign(dx - dy);
                else if (FAutoSortStyle == assSmart && ListTextAsNumber(x, dx) && ListTextAsNumber(y, dy))
                    r = dx < dy ? -1 : dx > dy ? 1 : 0;
                else
                    r = CompareStr(x, y);
                return r * direction;
            } catch (...) {
                return 0;
            }
        };
    }
    QTreeWidget* w = Tree(this);
    try {
        // Ascending is passed even for a descending sort, because the comparison already holds the
        // direction. With the stable sort, rows that compare equal thus keep their order both
        // ways. The column passed does not matter to the comparison.
        if (w->columnCount() > 0) w->sortItems(0, Qt::AscendingOrder);
    } catch (...) {
        s = saved;
        throw;
    }
    s = saved;
    SortFinished(column, ascending);
}

void TCustomCXListView::SortItems(TListItem* item1, TListItem* item2, int sortColumn, int& compResult) {
    TSortAs sortAs = saNone;
    if (OnSortItems) OnSortItems(this, item1, item2, sortColumn, sortAs, compResult);
    // With saNone the result the handler put in compResult stands. Any other choice makes the view
    // compare the two texts itself and overwrite it.
    if (sortAs == saNone) return;
    auto text = [sortColumn](TListItem* i) -> std::string {
        if (sortColumn < 0) return i->Caption();
        const auto k = static_cast<std::size_t>(sortColumn);
        return k < i->SubItems().size() ? i->SubItems()[k] : std::string();
    };
    const std::string a = text(item1), b = text(item2);
    double x = 0, y = 0;
    switch (sortAs) {
    case saString:
        compResult = CompareStr(a, b);
        break;
    case saNumeric:
        // A text that is not a number counts as 0, so it falls between the negative and the
        // positive numbers; dates below treat unreadable texts the same way.
        if (!ListTextAsNumber(a, x)) x = 0;
        if (!ListTextAsNumber(b, y)) y = 0;
        compResult = x < y ? -1 : x > y ? 1 : 0;
        break;
    case saDateTime:
        if (!ListTextAsDateTime(a, x)) x = 0;
        if (!ListTextAsDateTime(b, y)) y = 0;
        compResult = Sign(x - y);
        break;
    default:
        break;
    }
}

void TCustomCXListView::SortBegin(int column, bool ascending) {
    if (OnSortBegin) OnSortBegin(this, column, ascending);
}

void TCustomCXListView::SortFinished(int column, bool ascending) {
    if (OnSortFinished) OnSortFinished(this, column, ascending);
}

void TCustomCXListView::ColClick(int column) {
    // Decided before the clicked column is recorded: a first click on column 2 sorts in the
    // direction of FAutoSortAscending, and a second click on it reverses that.
    if (FAutoColumnSort == acsSortToggle)
        FCurrentSortAscending = column == FLastColumnClicked ? !FCurrentSortAscending : FAutoSortAscending;
    if (OnColumnClick) OnColumnClick(this, column);
    if (FAutoColumnSort != acsNoSort) DoSort(column, FCurrentSortAscending);
    // DoSort records the column as well; without automatic sorting this is the call that does it,
    // and Resort and the column search rely on it.
    SetLastColumnClicked(column);
}

void TCustomCXListView::DefaultSort(int column, bool ascending) {
    // The direction kept is the one the sort applies.
    if (FAutoColumnSort == acsSortToggle) FCurrentSortAscending = ascending;
    InvalidateColumnHeader(column);
    DoSort(column, ascending);
}

void TCustomCXListView::Resort() {
    // Noted first and cleared by DoSort. Inside an update the note is all that happens, and
    // EndUpdate comes back here. Without automatic column sorting, a sort takes place just when
    // OnSortItems is set.
    FSortPending = true;
    if (FAutoColumnSort != acsNoSort && FLastColumnClicked >= 0 && FLastColumnClicked < ColumnCount()) {
        if (FUpdateCount <= 0) DoSort(FLastColumnClicked, FCurrentSortAscending);
    } else if (OnSortItems) {
        if (FUpdateCount <= 0) DoSort(FLastColumnClicked, FCurrentSortAscending);
    }
}

void TCustomCXListView::BeginUpdate() {
    Tree(this)->setUpdatesEnabled(false);
    ++FUpdateCount;
}

void TCustomCXListView::EndUpdate() {
    // The count stops at zero because Loaded and WindowCreated reset it; an EndUpdate whose
    // BeginUpdate came before such a reset must not take it below zero and upset the next pair.
    FUpdateCount = std::max(0, FUpdateCount - 1);
    // A noted sort runs while painting is still off, so the unsorted rows are not shown in
    // between.
    if (FUpdateCount == 0 && FSortPending) Resort();
    Tree(this)->setUpdatesEnabled(true);
}

void TCustomCXListView::ResizeColumns(TResizeMethod method) {
    BeginUpdate();
    QTreeWidget* w = Tree(this);
    for (int c = 0; c < ColumnCount(); ++c) {
        // The cast is needed to call this: the method is public in QAbstractItemView but protected
        // in QTreeView. As a virtual method it still runs the tree's version.
        int width = static_cast<QAbstractItemView*>(w)->sizeHintForColumn(c);
        if (method == rmFitHeader) width = std::max(width, w->header()->sectionSizeHint(c));
        SetColumnWidth(c, width);
    }
    EndUpdate();
}

void TCustomCXListView::MoveItem(int fromIndex, int toIndex) {
    if (fromIndex == toIndex) return;
    TListItem* source = Item(fromIndex);
    if (!source) return;
    BeginUpdate();
    const bool focused = source->Focused(), drop = source->DropHighlighted();
    const bool down = toIndex > fromIndex;
    // No resort of the new item: it goes exactly where it is put.
    const bool resort = FAutoResort;
    FAutoResort = false;
    // Moving down, the source still takes a place above the target, so the new row goes one
    // further: from 1 to 3 it is inserted at 4 and ends at 3 once row 1 is deleted.
    TListItem* target = InsertItem(down ? toIndex + 1 : toIndex);
    FAutoResort = resort;
    // Moving up, the new row pushes the source down by one: from 3 to 1, the source is at 4 when
    // it is deleted.
    if (!down) ++fromIndex;
    target->Assign(*source);
    DeleteItem(fromIndex);
    // The focus is set after the deletion, because removing the focused row makes the tree widget
    // choose another current row.
    target->SetFocused(focused);
    target->SetDropHighlighted(drop);
    EndUpdate();
}

// The first item after the selected one (wrapping once) whose text in the column matches becomes selected and
// focused; an item without that sub-item does not match.
bool TCustomCXListView::SelectFirstMatch(int columnIndex,
                                         const std::function<bool(const std::string&)>& matches) {
    const int n = ItemCount();
    if (n == 0) return false;
    TListItem* selected = Selected();
    const int start = selected ? selected->Index() + 1 : 1;
    for (int k = 0; k < n; ++k) {
        // The index wraps around the end: with 5 items and item 3 selected, 4, 0, 1, 2 and then 3
        // itself are tried. The selected item thus comes last and is found again if it is the sole
        // match.
        TListItem* item = Item((start + k) % n);
        const auto sub = static_cast<std::size_t>(columnIndex - 1);
        if (columnIndex > 0 && sub >= item->SubItems().size()) continue;
        if (matches(columnIndex <= 0 ? item->Caption() : item->SubItems()[sub])) {
            Tree(this)->setCurrentItem(item->FRow);
            item->SetSelected(true);
            return true;
        }
    }
    return false;
}

bool TCustomCXListView::StringSelect(const std::string& findStr, int columnIndex) {
    return SelectFirstMatch(columnIndex,
                            [&](const std::string& text) { return SameTextPrefix(text, findStr); });
}

bool TCustomCXListView::SubStringSelect(const std::string& findStr, int columnIndex) {
    return SelectFirstMatch(columnIndex,
                            [&](const std::string& text) { return text.find(findStr) != std::string::npos; });
}

// Type-ahead search in the column last clicked: it gathers printable ASCII characters and selects
// the next item whose text starts with them. It runs on key release, while the hook has already
// kept the key press from the tree's own search.
void TCustomCXListView::KeyUp(std::uint16_t& key, const std::string& text) {
    if (!ColumnSearch || text.size() != 1) return;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c < 32 || c >= 128) return;
    const std::int64_t now = MilliClock();
    // A pause of more than 1000 milliseconds starts a new search text; shorter pauses extend the
    // old one.
    if (now - FLastKeyTime > 1000) FSearchText.clear();
    FSearchText += static_cast<char>(c);
    FLastKeyTime = now;
    // Marks the key as used, whether or not the search finds an item.
    key = 0;
    if (!StringSelect(FSearchText, FLastColumnClicked)) {
        BaseRuntime::tcGUI::GuiHost().MessageBeep(0x10); // MB_ICONHAND
        // A character that leads to no match is taken back, so the text gathered so far can be
        // continued: after "a" and a failed "ax", typing "b" searches for "ab".
        FSearchText.pop_back();
    }
}

void TCustomCXListView::KeyDownBefore(std::uint16_t& key, UiKit::TShiftState shift) {
    const bool ctrlOnly =
        shift.Contains(UiKit::ssCtrl) && !shift.Contains(UiKit::ssShift) && !shift.Contains(UiKit::ssAlt);
    if (!ctrlOnly || key != VK_ADD) return;
    // Ctrl + keypad plus fits every column to its texts; refused with the column sizes fixed.
    if (FNoColumnResize)
        key = VK_SUBTRACT;
    else
        ResizeColumns(rmFitText);
}

void TCustomCXListView::BeginEditLabel(TListItem* item) {
    if (!item || ReadOnly()) return;
    QTreeWidget* w = Tree(this);
    // The row is editable just for the length of this edit, so the tree widget's own edit triggers
    // do not open an editor at other times. EndEditLabel takes the flag away again.
    item->FRow->setFlags(item->FRow->flags() | Qt::ItemIsEditable);
    // The editor takes its text from the base class's storage, which otherwise stays unused since
    // the caption lives in the item; without this copy it would open with an old or empty text.
    item->FRow->QTreeWidgetItem::setData(0, Qt::EditRole, QString::fromStdString(item->Caption()));
    // Set after the two changes above, because each may emit itemChanged, which would end the edit
    // before it began.
    FEditing = item;
    w->editItem(item->FRow, 0);
}

void TCustomCXListView::EndEditLabel(bool accept, const std::string& text) {
    TListItem* item = FEditing;
    // Cleared at once: the flag change below may emit itemChanged, and the editor's closing
    // reports as well; neither may end the same edit again.
    FEditing = nullptr;
    if (!item) return;
    item->FRow->setFlags(item->FRow->flags() & ~Qt::ItemIsEditable);
    // An emptied text counts as a cancelled edit, so a caption cannot be blanked by the user this
    // way.
    if (!accept || text.empty()) {
        EditCanceled(item);
        return;
    }
    std::string value = text;
    if (OnEdited) OnEdited(this, item, value);
    item->SetCaption(value);
    if (FAutoResort) Resort();
}

void TCustomCXListView::EditCanceled(TListItem* item) {
    if (OnEditCanceled) OnEditCanceled(this, item);
}

// ---- Settings

bool TCustomCXListView::StoreSettings() {
    // Nothing is saved while designing or loading; during loading the view would write half-read
    // columns over the stored ones.
    if (FSaveSettings->AutoSave && !IsDesigning() && !IsLoading()) return WriteSettings();
    return false;
}

bool TCustomCXListView::WriteSettings() {
    if (ColumnCount() == 0) return true;
    if (FSaveSettings->SaveColumnSizes) {
        std::vector<int> sizes;
        for (const TListColumn& c : FColumns)
            sizes.push_back(c.Width);
        FSaveSettings->StoreColumnSizes(ColumnCount(), sizes);
    }
    if (FSaveSettings->SaveCurrentSort)
        FSaveSettings->StoreCurrentSort(FCurrentSortAscending, FLastColumnClicked);
    return true;
}

bool TCustomCXListView::LoadSettings() {
    if (FSaveSettings->AutoSave && !IsDesigning()) return ReadSettings();
    return false;
}

bool TCustomCXListView::ReadSettings() {
    if (ColumnCount() > 0 && FSaveSettings->SaveColumnSizes) {
        std::vector<int> sizes;
        // Starts from the present widths, so columns with no stored width, for instance ones added
        // since the last save, keep theirs.
        for (const TListColumn& c : FColumns)
            sizes.push_back(c.Width);
        FSaveSettings->ReadColumnSizes(ColumnCount(), sizes);
        if (sizes[0] != -1)
            for (int i = 0; i < ColumnCount(); ++i)
                SetColumnWidth(i, sizes[static_cast<std::size_t>(i)]);
    }
    if (FSaveSettings->SaveCurrentSort) {
        bool ascending = true;
        int column = 0;
        FSaveSettings->ReadCurrentSort(ascending, column);
        // Draws a stored column into the range that exists: 7 with three columns becomes 2, and -1
        // becomes 0. With no columns the result is 0.
        column = std::max(0, std::min(column, ColumnCount() - 1));
        BeginUpdate();
        SetCurrentSortAscending(ascending);
        SetLastColumnClicked(column);
        // Inside the update this just notes the sort; EndUpdate carries it out once, unless an
        // outer update is still open.
        Resort();
        EndUpdate();
    }
    return true;
}

void TCustomCXListView::Loaded() {
    TListView::Loaded();
    // Updates opened during loading no longer hold sorting back, so the Resort below can act at
    // once.
    FUpdateCount = 0;
    // When the saved sort was read, ReadSettings has already set the column and sorted; doing it
    // again here would replace the user's column by the first.
    if (!(LoadSettings() && FSaveSettings->SaveCurrentSort)) {
        if (ColumnCount() > 0) SetLastColumnClicked(0);
        Resort();
    }
    // The header is set up once the loading's messages are through.
    QTreeWidget* w = Tree(this);
    // The tree widget is passed as context, so the queued call is dropped if the widget is
    // destroyed before the event loop gets to it.
    QMetaObject::invokeMethod(
        w,
        [this] {
            ApplyHeaderMode();
            Widget()->repaint();
        },
        Qt::QueuedConnection);
}

void TCustomCXListView::WindowCreated() {
    if (!IsLoading()) FUpdateCount = 0;
}

void TCustomCXListView::WindowDestroyed() {
    StoreSettings();
}

void TCustomCXListView::SetSaveSettings(TCXLVSaveSettings* value) {
    if (value && value != FSaveSettings) {
        // The values are copied and the caller keeps its object. Taking over the pointer would
        // have the destructor free an object that belongs to someone else.
        FSaveSettings->AutoSave = value->AutoSave;
        FSaveSettings->RegistryKey = value->RegistryKey;
        FSaveSettings->SaveColumnSizes = value->SaveColumnSizes;
        FSaveSettings->SaveCurrentSort = value->SaveCurrentSort;
    }
}

void TCustomCXListView::SetNoColumnResize(bool value) {
    FNoColumnResize = value;
    ApplyHeaderMode();
}

// ---- Help

void TCustomCXListView::HelpRequest(int screenX, int screenY) {
    QTreeWidget* w = Tree(this);
    const QPoint p = w->viewport()->mapFromGlobal(QPoint(screenX, screenY));
    const int saved = HelpContext;
    // The item's own context is in HelpContext just while OnHelp runs; 0 means the item has none
    // and the view's value is used. It is put back on both ways out, so one item's context does
    // not stick.
    if (TListItem* item = ItemOfRow(w->itemAt(p)))
        if (const int context = ListItemToHelpContext(item)) HelpContext = context;
    try {
        if (OnHelp) OnHelp(HelpContext);
    } catch (...) {
        HelpContext = saved;
        throw;
    }
    HelpContext = saved;
}

// An item gets its help context through its picture: the image index selects an entry in the image
// list's help contexts. The range is checked before GetItem, which raises on a bad index; another
// kind of image list gives 0.
int TCXListView::ListItemToHelpContext(TListItem* item) {
    UiKit::TImageList* list = ViewStyle() == UiKit::vsIcon ? LargeImages : SmallImages();
    auto* images = dynamic_cast<TCXImageList*>(list);
    if (!images || !item || item->ImageIndex < 0 || item->ImageIndex >= images->HelpContexts().GetCount())
        return 0;
    return images->HelpContexts().GetItem(item->ImageIndex);
}

// ---- Drawing

int TCustomCXListView::TextHeightOfFont() {
    const QFontMetrics fm(UiKit::ToQFont(*Font()));
    return fm.boundingRect(QStringLiteral("Wy")).height();
}

int TCustomCXListView::RowHeightFor(int textHeight, int smallImageHeight) {
    // An image taller than the text sets the height, otherwise the text plus one pixel: text 13
    // with image 16 gives 16, text 13 with image 13 or none gives 14.
    return smallImageHeight > textHeight ? smallImageHeight : textHeight + 1;
}

int TCustomCXListView::RowHeight() {
    unsigned height =
        static_cast<unsigned>(RowHeightFor(TextHeightOfFont(), FSmallImages ? FSmallImages->Height() : 0));
    // The computed height is offered to OnMeasureItem, which may replace it.
    MeasureItem(height);
    return static_cast<int>(height);
}

int TCustomCXListView::SortArrowSize(int textHeight) {
    // Six pixels less than the text, rounded up to an even number so that the tip lies at a whole
    // half: 13 gives 8, 14 gives 8, and 6 or less gives 0, for which no arrow is drawn.
    int h = textHeight - 6;
    if (h % 2) ++h;
    return h > 0 ? h : 0;
}

void TCustomCXListView::MeasureItem(unsigned& height) {
    if (OnMeasureItem) OnMeasureItem(this, height);
}

void TCustomCXListView::Reconfigure() {
    QTreeWidget* w = Tree(this);
    // The canvas exists while rows, header handler or sort arrows need it; SetColumnsOwnerDrawFlag
    // keeps the same rule from the header's side.
    if (FStyle == lvOwnerDrawFixed && !FCanvas) FCanvas = new TCanvas;
    if (FStyle == lvStandard && FCanvas && !FOnDrawHeader && !FShowSortArrows) {
        delete FCanvas;
        FCanvas = nullptr;
    }
    // The rows ask for their height again.
    w->doItemsLayout();
    w->viewport()->update();
}

void TCustomCXListView::SetStyle(TLVStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Reconfigure();
}

void TCustomCXListView::FontChanged() {
    TListView::FontChanged();
    // Row height and arrow size both come from the font, so both are worked out again.
    if (FStyle == lvOwnerDrawFixed) Reconfigure();
    if (FShowSortArrows) CreateSortBmps(FSortBmps[0], FSortBmps[1]);
}

void TCustomCXListView::ProcessDrawItemMsg(int index, TEdges rect, TOwnerDrawState state,
                                           bool& defaultDrawing, bool& fullRowSelect) {
    if (IsDesigning())
        defaultDrawing = true;
    else
        DrawItem(index, rect, state, defaultDrawing, fullRowSelect);
    // A handler that drew the row itself leaves this false, and then neither the default drawing
    // nor OnAfterDefaultDrawItem follows.
    if (!defaultDrawing) return;
    TCanvas& c = *FCanvas;
    c.FillRect(rect);
    if (index < 0) {
        c.FillRect(rect);
        return;
    }
    const bool focused = Focused();
    TEdges bar = rect;
    bar.Left += 2;
    int images = 0;
    if (StateImages) images += StateImages->Width();
    if (FSmallImages) images += FSmallImages->Width();
    if (fullRowSelect) {
        bar.Left += images;
    } else {
        TListItem* item = Item(index);
        const int textWidth = item ? c.TextWidth(item->Caption()) : 0;
        bar.Left += images;
        // Without full-row selection the bar covers the caption plus 8 pixels but ends with the
        // first column: with the row at 0, images 16 wide and a caption of 50, it runs from 18 to
        // 76 if the column is that wide.
        bar.Right = std::min(bar.Left + textWidth + 8, rect.Left + GetCurrentColumnWidth(0));
    }
    // Drawn before the texts, which are then written over it with a clear brush. An unfocused view
    // shows the selection in the face colour, or not at all with HideSelection.
    if (state.Contains(odSelected) && (focused || !HideSelection)) {
        c.Brush().SetColor(focused ? UiKit::clHighlight : UiKit::clBtnFace);
        c.FillRect(bar);
    }
    DefaultDrawItem(index, rect, state, fullRowSelect);
    TListItem* item = Item(index);
    if (item && item->Focused() && focused) c.DrawFocusRect(bar);
    if (!IsDesigning()) AfterDrawItem(index, rect, state);
}

void TCustomCXListView::DefaultDrawItem(int index, TEdges rect, TOwnerDrawState state, bool fullRowSelect) {
    TListItem* item = Item(index);
    if (!item || ColumnCount() == 0) return;
    TCanvas& c = *FCanvas;
    const bool focused = Focused();
    if (state.Contains(odSelected) && focused) {
        c.Font().SetColor(UiKit::clHighlightText);
        c.Brush().SetColor(UiKit::clHighlight);
    } else if (state.Contains(odSelected) && !HideSelection) {
        c.Font().SetColor(UiKit::clBtnText);
        c.Brush().SetColor(UiKit::clBtnFace);
    } else {
        c.Font().SetColor(Font()->Color());
        c.Brush().SetColor(Color());
    }
    TEdges cell = rect;
    cell.Right = GetCurrentColumnWidth(0) + rect.Left - 2;
    auto centred = [&](const UiKit::TImageList& list) {
        return cell.Top + (cell.Height() - list.Height()) / 2;
    };
    if (StateImages) {
        if (item->StateIndex >= 0)
            StateImages->Draw(c, cell.Left + ImageMargin, centred(*StateImages), item->StateIndex);
        // The room for the state image is taken even when the item has none, so the captions of
        // all rows start at the same place.
        cell.Left += StateImages->Width();
    }
    const bool leftAligned = Column(0).Alignment == UiKit::taLeftJustify;
    if (FSmallImages) {
        if (item->ImageIndex >= 0)
            FSmallImages->Draw(c, cell.Left + ImageMargin, centred(*FSmallImages), item->ImageIndex);
        // The image stands at the left in any case; a left-aligned caption is moved past it, again
        // whether or not the item has one.
        if (leftAligned) cell.Left += FSmallImages->Width() + TextMargin;
    } else if (leftAligned) {
        cell.Left += TextMargin;
    }
    DefaultDrawSubItem(index, -1, cell, state);
    int right = cell.Right;
    for (int k = 1; k < ColumnCount(); ++k) {
        // Without full-row selection the highlight ends with the caption, so the sub-items go back
        // to the normal window colours.
        if (!fullRowSelect) {
            c.Font().SetColor(UiKit::clWindowText);
            c.Brush().SetColor(UiKit::clWindow);
        }
        // Column k shows sub-item k - 1; once the item's sub-items run out, the remaining columns
        // stay background.
        if (static_cast<std::size_t>(k) > item->SubItems().size()) break;
        // Each cell starts from the right edge of the one before: if the first ends at 98 and the
        // next column is 50 wide, its cell runs from 102 to 148.
        TEdges sub{right + TextMargin, rect.Top, right + GetCurrentColumnWidth(k), rect.Bottom};
        right = sub.Right;
        DefaultDrawSubItem(index, k - 1, sub, state);
    }
}

void TCustomCXListView::DefaultDrawSubItem(int index, int subItem, TEdges rect, TOwnerDrawState state) {
    bool defaultDrawing = true;
    if (!IsDesigning()) DrawSubItem(index, subItem, rect, state, defaultDrawing);
    if (!defaultDrawing) return;
    if (subItem >= 0) {
        rect.Left += TextMargin;
        rect.Right -= TextMargin;
    }
    const int column = subItem + 1;
    const unsigned align = column < ColumnCount() ? AlignFlags(Column(column).Alignment) : UiKit::DT_LEFT;
    // The clear brush lets the selection bar show behind the text. It is made solid again because
    // the fills that follow, up to the next row, need it.
    FCanvas->Brush().SetStyle(UiKit::bsClear);
    FCanvas->DrawText(GetSubItemText(index, subItem), rect, align | TextFlags);
    FCanvas->Brush().SetStyle(UiKit::bsSolid);
}

void TCustomCXListView::DrawItem(int index, const TEdges& rect, TOwnerDrawState state, bool& defaultDrawing,
                                 bool& fullRowSelect) {
    // With a handler the flag starts as false, so a handler that wants the default drawing must
    // set it to true. DrawSubItem and DrawHeader follow the same rule.
    defaultDrawing = !OnDrawItem;
    if (OnDrawItem) OnDrawItem(this, FCanvas, index, rect, state, defaultDrawing, fullRowSelect);
}

void TCustomCXListView::DrawSubItem(int index, int subItem, const TEdges& rect, TOwnerDrawState state,
                                    bool& defaultDrawing) {
    defaultDrawing = !FOnDrawSubItem;
    if (FOnDrawSubItem) FOnDrawSubItem(this, FCanvas, index, subItem, rect, state, defaultDrawing);
}

void TCustomCXListView::AfterDrawItem(int index, const TEdges& rect, TOwnerDrawState state) {
    if (OnAfterDefaultDrawItem) OnAfterDefaultDrawItem(this, FCanvas, index, rect, state);
}

void TCustomCXListView::ProcessDrawHeaderMsg(int index, TEdges rect, bool selected, bool& defaultDrawing) {
    TCanvas& c = *FCanvas;
    c.Font().Assign(Font());
    // A clear brush made solid again by its colour: the sections are filled with the face colour.
    c.Brush().SetStyle(UiKit::bsClear);
    c.Brush().SetColor(UiKit::clBtnFace);
    c.Brush().SetStyle(UiKit::bsSolid);
    if (IsDesigning())
        defaultDrawing = true;
    else
        DrawHeader(index, rect, selected, defaultDrawing);
    if (defaultDrawing) DefaultDrawHeader(FCanvas, index, rect, selected);
}

void TCustomCXListView::DrawHeader(int index, TEdges& rect, bool selected, bool& defaultDrawing) {
    defaultDrawing = !FOnDrawHeader;
    if (FOnDrawHeader) FOnDrawHeader(this, FCanvas, index, rect, selected, defaultDrawing);
}

void TCustomCXListView::DefaultDrawHeader(TCanvas*& canvas, int index, TEdges& rect, bool selected) {
    TCanvas& c = *canvas;
    auto shrink = [](TEdges& r, int d) { r = {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d}; };
    // A released section keeps a 2-pixel edge unfilled; a pressed one is filled to the edge and
    // its contents are shifted by a pixel, which makes it look pushed in.
    if (!selected) {
        shrink(rect, 2);
        c.FillRect(rect);
    } else {
        c.FillRect(rect);
        shrink(rect, 2);
    }
    if (index < 0 || index >= ColumnCount()) return;
    if (selected) {
        rect.Top += 1;
        rect.Left += 1;
    }
    const TListColumn& column = Column(index);
    const unsigned align = AlignFlags(column.Alignment);
    TEdges text = rect;
    if (column.Alignment == UiKit::taLeftJustify) text.Left += TextMargin;
    if (column.Alignment == UiKit::taRightJustify) text.Right -= TextMargin;
    c.Brush().SetStyle(UiKit::bsClear);
    if (FShowSortArrows && index == FLastColumnClicked && FAutoColumnSort != acsNoSort && FSortBmps[0]) {
        const UiKit::TBitmap& arrow = *FSortBmps[FCurrentSortAscending ? 0 : 1];
        const bool right = column.Alignment == UiKit::taRightJustify;
        if (right)
            text.Left += arrow.Width() + 8;
        else
            text.Right -= arrow.Width() + 8;
        TEdges measured = text;
        c.DrawText(column.Caption, measured, align | TextFlags | UiKit::DT_CALCRECT);
        const int w = measured.Width();
        if (right)
            text.Left = std::max(text.Left, text.Right - w);
        else if (column.Alignment == UiKit::taCenter)
            text.Left = text.Left + std::max(0, (text.Width() - w) / 2),
            text.Right = std::min(text.Right, text.Left + w);
        else
            text.Right = std::min(text.Right, text.Left + w);
        text.Left = std::max(text.Left, rect.Left);
        text.Right = std::min(text.Right, rect.Right);
        if (selected) text = {text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
        c.DrawText(column.Caption, text, align | TextFlags);
        const int top = rect.Top + (rect.Height() - arrow.Height()) / 2;
        // A right-aligned column has its arrow at the section's left, where its room was taken.
        const int left = right ? rect.Left + TextMargin : rect.Right - arrow.Width() - 8;
        FLastArrowRect = {};
        // The arrow is left out when the caption fills its room. In a left-aligned section from 2
        // to 98 with an arrow 8 wide, the arrow starts at 82: a caption 40 wide ends at 46 and it
        // is drawn, one 90 wide is cut at 82 and it is not.
        if (right ? left + arrow.Width() <= text.Left : left > text.Right) {
            c.Draw(left, top, arrow);
            FLastArrowRect = {left, top, left + arrow.Width(), top + arrow.Height()};
        }
    } else {
        if (selected) text = {text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
        c.DrawText(column.Caption, text, align | TextFlags);
    }
    c.Brush().SetStyle(UiKit::bsSolid);
}

// Bitmaps that exist are drawn again in place and missing ones are created, so this also serves a
// change of font, palette or direction. If the font leaves no room for an arrow, they stay as they
// are.
void TCustomCXListView::CreateSortBmps(UiKit::TBitmap*& first, UiKit::TBitmap*& second) {
    if (!first) first = Rtl::New<UiKit::TBitmap>();
    if (!second) second = Rtl::New<UiKit::TBitmap>();
    const int h = SortArrowSize(TextHeightOfFont());
    if (h <= 0) return;
    const int m = h / 2;
    const UiKit::TColor face = UiKit::ColorToRGB(UiKit::clBtnFace),
                        shadow = UiKit::ColorToRGB(UiKit::clBtnShadow),
                        light = UiKit::ColorToRGB(UiKit::clBtnHighlight);
    first->SetSize(h, h, face);
    second->SetSize(h, h, face);
    // Drawn with the canvas's lines (without their end points), then kept as the bitmaps' pixels.
    auto draw = [&](UiKit::TBitmap& bmp, bool up) {
        QImage image(h, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(UiKit::ToQColor(face));
        QPainter painter(&image);
        TCanvas c;
        c.Begin(&painter);
        c.Pen().SetColor(shadow);
        if (up) {
            c.MoveTo(0, h - 2);
            c.LineTo(m, 0);
            c.Pen().SetColor(light);
            c.LineTo(h - 1, h - 1);
            c.LineTo(0, h - 1);
        } else {
            c.MoveTo(h - 2, 0);
            c.LineTo(0, 0);
            c.LineTo(m, h);
            c.Pen().SetColor(light);
            c.LineTo(h - 1, 0);
        }
        c.End();
        painter.end();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x) {
                const QRgb p = image.pixel(x, y);
                // The colour value has red in the lowest byte and blue in the third, the reverse
                // of QRgb: red 0x10, green 0x20, blue 0x30 gives 0x302010.
                bmp.SetPixel(x, y, static_cast<UiKit::TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
            }
    };
    // The first bitmap is the one shown for ascending order. By default it points down and the
    // second up; ReverseSortArrows swaps them.
    draw(FReverseSortArrows ? *first : *second, true);
    draw(FReverseSortArrows ? *second : *first, false);
}

void TCustomCXListView::FreeSortBmps() {
    for (auto*& b : FSortBmps)
        Rtl::FreeAndNil(b);
}

void TCustomCXListView::SetShowSortArrows(bool value) {
    FShowSortArrows = value;
    FreeSortBmps();
    if (value) CreateSortBmps(FSortBmps[0], FSortBmps[1]);
    if (!(ComponentState() & csReading)) SetColumnsOwnerDrawFlag(value || FOnDrawHeader);
    Widget()->update();
    Tree(this)->header()->viewport()->update();
}

void TCustomCXListView::SetReverseSortArrows(bool value) {
    if (value == FReverseSortArrows) return;
    FReverseSortArrows = value;
    if (FShowSortArrows) {
        CreateSortBmps(FSortBmps[0], FSortBmps[1]);
        InvalidateColumnHeader(FLastColumnClicked);
    }
}

void TCustomCXListView::SetOnDrawHeader(TLVHDrawItemEvent value) {
    FOnDrawHeader = std::move(value);
    // The header stays owner-drawn if either a handler or the sort arrows need it, so removing one
    // does not switch off the other.
    SetColumnsOwnerDrawFlag(FOnDrawHeader || FShowSortArrows);
}

void TCustomCXListView::SetColumnsOwnerDrawFlag(bool ownerDraw) {
    FHeaderOwnerDrawn = ownerDraw;
    if (ownerDraw && !FCanvas) FCanvas = new TCanvas;
    if (!ownerDraw && FStyle == lvStandard && FCanvas) {
        delete FCanvas;
        FCanvas = nullptr;
    }
    Tree(this)->header()->viewport()->update();
}

void TCustomCXListView::ApplyHeaderMode() {
    QHeaderView* h = Tree(this)->header();
    // Fixed stops the user's dragging but not resizeSection, so SetColumnWidth and ResizeColumns
    // still work.
    h->setSectionResizeMode(FNoColumnResize ? QHeaderView::Fixed : QHeaderView::Interactive);
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
}

void TCustomCXListView::InvalidateColumnHeader(int index) {
    if (index < 0 || index >= ColumnCount()) return;
    QHeaderView* h = Tree(this)->header();
    int left = 0;
    // Adds up the widths of the sections shown to the left, then takes off the header's scroll
    // offset: with widths 100 and 50 and an offset of 30, column 1 starts at 70 and the repainted
    // area runs from 72 for 46 pixels, the part inside the 2-pixel edge.
    for (int i = 0; i < ColumnCount(); ++i)
        if (ActualColumnIndex(i) < ActualColumnIndex(index)) left += h->sectionSize(i);
    left -= h->offset();
    h->viewport()->update(
        QRect(left + 2, 2, std::max(0, h->sectionSize(index) - 4), std::max(0, h->height() - 4)));
}

} // namespace CXControls
