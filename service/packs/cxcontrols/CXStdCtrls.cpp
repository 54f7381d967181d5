/*
 * Backs four controls built on Qt widgets: a list box that expands tabs, a list box with an icon
 * beside each text, an edit that filters and pads its text, and a year/month field. The lists draw
 * through item delegates that read the owner's settings at each paint; the edits see keys, pastes
 * and context menus through event hooks before the QLineEdit does. InitWidget attaches these once
 * the base has made the widget. The icon list matches texts and icon names by index, and the date
 * field keeps its value as the edit's text, parsed anew at each use.
 */
#include "service/packs/cxcontrols/CXStdCtrls.h"

#include "service/packs/cxcontrols/CXResources.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace CXControls {

namespace {

// Runs a handler for a widget's events before the widget's own handling; true from the handler stops the event.
class TEventHook : public QObject {
public:
    // The target is also the parent, so the hook is deleted with the widget and callers may drop
    // the pointer that new returns. Qt calls the filter installed last first, so this handler
    // precedes those installed on the widget earlier.
    TEventHook(QObject* target, std::function<bool(QEvent*)> handler) : QObject(target), FHandler(std::move(handler)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override { return FHandler(e); }

private:
    std::function<bool(QEvent*)> FHandler;
};

// Whether the key asks the edit to paste.
bool IsPasteKey(QKeyEvent* e) {
    return e->matches(QKeySequence::Paste) ||
           (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier));
}

// The context menu of a filtered edit: Qt's own, with its paste going through the edit's paste handling.
bool FilteredContextMenu(QLineEdit* edit, QEvent* e, const std::function<void()>& paste) {
    if (e->type() != QEvent::ContextMenu) return false;
    QMenu* menu = edit->createStandardContextMenu();
    // The paste entry: named "edit-paste" by some Qt versions, known by its shortcut in all.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu->actions()) {
        if (a->objectName() != QLatin1String("edit-paste") && a->text().section(QLatin1Char('\t'), 1) != pasteKeys)
            continue;
        // Qt's own paste slot is cut first; left connected, it would insert the clipboard
        // unfiltered alongside the given paste. The new connection has the edit as its context and
        // so ends with it.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        QObject::connect(a, &QAction::triggered, edit, paste);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
    return true;
}

// A decimal integer, leading blanks and a sign allowed, nothing after the digits.
bool ReadDecimal(const std::string& s, long long& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Checked after each digit, so v stays within ten times INT_MAX plus 9 and cannot
        // overflow. The limit is on the digits alone: -2147483647 passes and -2147483648 is
        // refused, so callers can cast the result to int.
        if (v > INT_MAX) return false;
    }
    value = negative ? -v : v;
    return true;
}

// Whatever ReadDecimal refuses reads as 0: " 12" gives 12, but an empty text, a blank one or "1 "
// with its trailing blank gives 0. In the date field a blank month therefore reads as 0.
int DecimalOr0(const std::string& s) {
    long long v = 0;
    return ReadDecimal(s, v) ? static_cast<int>(v) : 0;
}

std::string Fmt(const char* format, int a, const std::string& s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, s.c_str());
    return buf;
}

QLineEdit* LineEdit(UiKit::TControl* c) { return static_cast<QLineEdit*>(c->Widget()); }

} // namespace

// ---- TCXTabStopList

TCXTabStopList::TCXTabStopList(TCXTabListBox* owner) : FOwner(owner) {
    SetMax(INT32_MAX);
}

void TCXTabStopList::SetItem(int index, std::int32_t value) {
    TIntegerList::SetItem(index, value);
    if (FOwner) FOwner->UpdateTabStops();
}

void TCXTabStopList::Delete(int index) {
    TIntegerList::Delete(index);
    if (FOwner) FOwner->UpdateTabStops();
}

void TCXTabStopList::Insert(int index, std::int32_t value) {
    TIntegerList::Insert(index, value);
    if (FOwner) FOwner->UpdateTabStops();
}

// ---- TCXTabListBox

namespace {

// Draws the items with their tabs expanded at the list box's tab stops; a row is as wide as the horizontal extent.
class TTabItemDelegate : public QStyledItemDelegate {
public:
    explicit TTabItemDelegate(TCXTabListBox* owner, QObject* parent) : QStyledItemDelegate(parent), FOwner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the row's background, selection and focus with the text taken out. The
        // text is then drawn on top with the tab stops, which the style's own text drawing would
        // not apply.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setWrapMode(QTextOption::NoWrap);
        const double unit = FOwner->DialogUnit();
        const std::vector<int>& stops = FOwner->WindowTabStops();
        if (stops.empty()) {
            to.setTabStopDistance(32 * unit);
        } else {
            QList<qreal> tabs;
            for (int s : stops) tabs.append(s * unit);
            to.setTabArray(tabs);
        }
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        painter->drawText(QRectF(opt.rect.adjusted(2, 0, 0, 0)), text, to);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The list widget takes its scroll range from the item widths, so returning the extent
        // here is what gives the list something to scroll sideways. The height stays the one the
        // base works out.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(std::max<int>(FOwner->HorzExtent(), 0));
        return s;
    }

private:
    TCXTabListBox* FOwner;
};

} // namespace

TCXTabListBox::TCXTabListBox(Rtl::TComponent* owner) : TCustomListBox(owner), FTabStops(new TCXTabStopList(this)) {
    InitWidget();
    UpdateTabStops();
}

TCXTabListBox::~TCXTabListBox() { delete FTabStops; }

const Rtl::TPropertyTable& TCXTabListBox::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXTabListBox;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("HorzExtent", [](E& c) { return int(c.HorzExtent()); },
                   [](E& c, int v) { c.SetHorzExtent(static_cast<std::uint16_t>(v)); })
            .Default(0)
            .Property("HorzScrollBar", [](E& c) { return c.HorzScrollBar(); }, [](E& c, bool v) { c.SetHorzScrollBar(v); })
            .Default(0)
            .Property("TabStops", &E::TabStops, &E::SetTabStops);
        return b.Build();
    }();
    return table;
}

// The widget is made by the base's construction, so the list's own parts are added to it here.
void TCXTabListBox::InitWidget() {
    auto* list = static_cast<QListWidget*>(Widget());
    list->setItemDelegate(new TTabItemDelegate(this, list));
    list->setUniformItemSizes(false);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TCXTabListBox::SetHorzExtent(std::uint16_t value) {
    if (value == FHorzExtent) return;
    FHorzExtent = value;
    ApplyExtent();
}

void TCXTabListBox::SetHorzScrollBar(bool value) {
    if (value == FHorzScrollBar) return;
    FHorzScrollBar = value;
    ApplyExtent();
}

void TCXTabListBox::ApplyExtent() {
    auto* list = static_cast<QListWidget*>(Widget());
    list->setHorizontalScrollBarPolicy(FHorzScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->doItemsLayout();
    list->viewport()->update();
}

void TCXTabListBox::SetTabStops(TCXTabStopList* value) {
    // The list box keeps its own object and copies the values. Assigning that same object is left
    // alone, as the Clear below would empty the source before it is read.
    if (!value || value == FTabStops) return;
    FTabStops->Clear();
    FTabStops->SetMin(value->Min());
    FTabStops->SetMax(value->Max());
    // Names the base's Insert to pass by the override, so that the window stops are rebuilt once
    // after the loop and not at each value.
    for (int i = 0; i < value->Count(); ++i) FTabStops->TIntegerList::Insert(i, value->GetItem(i));
    UpdateTabStops();
}

void TCXTabListBox::UpdateTabStops() {
    if (!FTabStops) return;
    const int n = std::min(FTabStops->Count(), MaxTabStops);
    FWindowTabStops.resize(static_cast<std::size_t>(n));
    // Stops are kept in characters and cached in quarter characters: 10 becomes 40, and with an
    // average character of 8 pixels DialogUnit is 2, which puts the stop at 80 pixels. The product
    // is formed in 64 bits and capped, since 4 times a large stop would not fit an int.
    for (int i = 0; i < n; ++i)
        FWindowTabStops[static_cast<std::size_t>(i)] =
            static_cast<int>(std::min<long long>(INT_MAX, 4LL * FTabStops->GetItem(i)));
    Widget()->update();
    static_cast<QListWidget*>(Widget())->viewport()->update();
}

double TCXTabListBox::DialogUnit() {
    return QFontMetrics(UiKit::ToQFont(*Font())).averageCharWidth() / 4.0;
}

// ---- TCXIconListBox

class TIconItemDelegate : public QStyledItemDelegate {
public:
    TIconItemDelegate(TCXIconListBox* owner, QObject* parent) : QStyledItemDelegate(parent), FOwner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TOwnerDrawState state;
        if (option.state & QStyle::State_Selected) state.Include(odSelected);
        if (option.state & QStyle::State_HasFocus) state.Include(odFocused);
        if (!(option.state & QStyle::State_Enabled)) state.Include(odDisabled);
        const QRect r = option.rect;
        painter->save();
        // The painter and canvas are lent to the owner for this one call, because DrawItem has no
        // painter parameter. FPainter is cleared afterwards, so DrawItem's own drawing is skipped
        // when it is called outside a paint.
        FOwner->FPainter = painter;
        FOwner->FCanvas.Begin(painter);
        FOwner->FCanvas.Brush().SetColor(state.Contains(odSelected) ? UiKit::clHighlight : UiKit::clWindow);
        FOwner->FCanvas.Font().Assign(FOwner->Font());
        FOwner->FCanvas.Font().SetColor(state.Contains(odSelected) ? UiKit::clHighlightText : UiKit::clWindowText);
        FOwner->DrawItem(index.row(), UiKit::TEdges{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, state);
        FOwner->FCanvas.End();
        FOwner->FPainter = nullptr;
        painter->restore();
    }

private:
    TCXIconListBox* FOwner;
};

TCXIconListBox::TCXIconListBox(Rtl::TComponent* owner) : TCustomListBox(owner), FItemIcons(new Rtl::TStringList) {
    InitWidget();
}

TCXIconListBox::~TCXIconListBox() { delete FItemIcons; }

const Rtl::TPropertyTable& TCXIconListBox::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXIconListBox;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("IconHeight", &E::IconHeight, &E::SetIconHeight)
            .Default(16)
            .Property("ItemIcons", [](E& c) { return static_cast<Rtl::TStrings*>(c.ItemIcons()); },
                      [](E& c, Rtl::TStrings* v) { c.SetItems(v); })
            .Property("Sorted", &E::Sorted, &E::SetSorted)
            .Default(0);
        return b.Build();
    }();
    return table;
}

void TCXIconListBox::InitWidget() {
    QWidget* w = Widget();
    static_cast<QListWidget*>(w)->setItemDelegate(new TIconItemDelegate(this, w));
}

void TCXIconListBox::SetIconHeight(int value) {
    FIconHeight = value;
    Widget()->update();
}

void TCXIconListBox::SetItems(Rtl::TStrings* value) {
    if (value && value != FItemIcons) FItemIcons->Assign(value);
    static_cast<QListWidget*>(Widget())->viewport()->update();
}

bool TCXIconListBox::Add(const std::string& iconName, const std::string& text) {
    if (ItemStrings()->IndexOf(text) >= 0) return false;
    FItemIcons->Add(iconName);
    ItemStrings()->Add(text);
    if (FSorted && Count() >= 2) Sort();
    return true;
}

bool TCXIconListBox::RemoveItem(const std::string& text) {
    const int i = ItemStrings()->IndexOf(text);
    if (i < 0) return false;
    ItemStrings()->Delete(i);
    // The icon list can be shorter than the texts, since a text put into ItemStrings without Add
    // has no icon entry. Such a row is removed without touching the icons.
    if (i < FItemIcons->Count()) FItemIcons->Delete(i);
    return true;
}

void TCXIconListBox::ClearItems() {
    ItemStrings()->Clear();
    FItemIcons->Clear();
}

void TCXIconListBox::SetSorted(bool value) {
    FSorted = value;
    if (value && Count() >= 2) Sort();
}

// Pads the icon names with empty ones up to the number of texts before sorting, since QuickSort
// exchanges both lists at the same indices and a missing entry would be out of range.
void TCXIconListBox::Sort() {
    while (FItemIcons->Count() < Count()) FItemIcons->Add("");
    QuickSort(0, Count() - 1);
}

// Sorts l..r in place by text, ignoring case and in the locale's order, and moves the icon names
// along. The left part is sorted by recursion, the right by the loop. For b, C, a the pivot is C:
// i stops at C and j at a, they change places to give b, a, C, and the recursion on the first two
// gives a, b, C.
void TCXIconListBox::QuickSort(int l, int r) {
    Rtl::TStrings* items = ItemStrings();
    auto compare = [](const std::string& a, const std::string& b) {
        return QString::localeAwareCompare(QString::fromStdString(a).toLower(), QString::fromStdString(b).toLower());
    };
    while (l < r) {
        int i = l, j = r;
        const std::string pivot = items->Get((l + r) / 2);
        while (i <= j) {
            while (compare(items->Get(i), pivot) < 0) ++i;
            while (compare(items->Get(j), pivot) > 0) --j;
            if (i <= j) {
                if (i != j) {
                    items->Exchange(i, j);
                    FItemIcons->Exchange(i, j);
                }
                ++i;
                --j;
            }
        }
        if (l < j) QuickSort(l, j);
        l = i;
    }
}

void TCXIconListBox::DrawItem(int index, const UiKit::TEdges& rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    auto* painter = static_cast<QPainter*>(FPainter);
    if (!painter) return;
    UiKit::TEdges r = rect;
    FCanvas.FillRect(r);
    const std::string name = index < FItemIcons->Count() ? FItemIcons->Get(index) : std::string();
    // A bitmap of that name wins over an icon. When neither is found the text keeps the same
    // indent, so the rows stay aligned.
    QImage image = LoadPackageBitmap(name);
    if (image.isNull()) image = LoadPackageIcon(name);
    const int itemHeight = r.Bottom - r.Top;
    if (!image.isNull()) {
        const int y = r.Top + (itemHeight - FIconHeight) / 2;
        painter->drawImage(QRect(r.Left + 3, y, FIconHeight, FIconHeight), WithoutTransparentColor(image));
    }
    r.Left += FIconHeight + 9;
    FCanvas.DrawText(ItemStrings()->Get(index), r, UiKit::DT_SINGLELINE | UiKit::DT_VCENTER | UiKit::DT_LEFT);
}

// ---- TCXEdit

TCXEdit::TCXEdit(Rtl::TComponent* owner) : TCustomEdit(owner) { InitWidget(); }

const Rtl::TPropertyTable& TCXEdit::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCXEdit;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("Alignment", &E::Alignment, &E::SetAlignment)
            .Default(UiKit::taLeftJustify)
            .Property("BlankChar", [](E& c) { return int(c.BlankChar()); },
                      [](E& c, int v) { c.SetBlankChar(static_cast<char16_t>(v)); })
            .Default(0)
            .Property("CharacterSet", &E::CharacterSet, &E::setCharacterSet)
            .Default(scAll)
            .Property("TrimSpaces", &E::TrimSpaces, &E::SetTrimSpaces)
            .Default(1)
            .Property("Text", [](E& c) { return c.GetText(); }, [](E& c, std::string v) { c.SetText(v); })
            .Declared("OnKeyPress", nullptr);
        return b.Build();
    }();
    return table;
}

void TCXEdit::InitWidget() {
    auto* edit = LineEdit(this);
    new TEventHook(edit, [this, edit](QEvent* e) {
        if (FilteredContextMenu(edit, e, [this] { WMPaste(); })) return true;
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsPasteKey(k)) {
            WMPaste();
            return true;
        }
        // Typed characters and backspace pass the filter; Enter, Escape and shortcuts are keys, not characters.
        const bool backspace = k->key() == Qt::Key_Backspace;
        if ((k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
            (!backspace && (k->text().isEmpty() || !k->text().at(0).isPrint())))
            return false;
        // Backspace is passed as character 8, the value KeyPress lets through for numbers.
        // Returning true for a zeroed key stops the event, so the edit does not see a refused
        // character.
        char16_t key = backspace ? char16_t(8) : k->text().at(0).unicode();
        KeyPress(key);
        return key == 0;
    });
}

void TCXEdit::SetAlignment(UiKit::TAlignment value) {
    if (value == FAlignment) return;
    FAlignment = value;
    const Qt::Alignment h = value == UiKit::taRightJustify ? Qt::AlignRight
                            : value == UiKit::taCenter     ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    LineEdit(this)->setAlignment(h | Qt::AlignVCenter);
}

void TCXEdit::setCharacterSet(TCharacterSet value) {
    // Both restricted sets switch trimming on, and going back to another set does not switch it
    // off. SetTrimSpaces(false) therefore has to come after this call to last.
    if (value == csDataBase || value == csNumbers) FTrimSpaces = true;
    FCharacterSet = value;
}

// The character set is applied before the handler, so OnKeyPress is not called for a character
// already refused, and it can refuse more by setting key to 0. With csNumbers the digits,
// backspace (8) and tab (9) remain; a minus sign is refused.
void TCXEdit::KeyPress(char16_t& key) {
    if (FCharacterSet == csDataBase && key == u'\'') key = 0;
    if (FCharacterSet == csNumbers && !(key >= u'0' && key <= u'9') && key != 8 && key != 9) key = 0;
    if (key != 0 && OnKeyPress) OnKeyPress(this, key);
}

bool TCXEdit::KeyAccepted(char16_t c) {
    char16_t copy = c;
    KeyPress(copy);
    return copy != 0;
}

// Pads on the left with the blank char up to the maximum length: '0' and a length of 5 turn 42
// into 00042. An empty text stays empty, and without a blank char or a maximum length nothing is
// added.
std::string TCXEdit::Filled(std::string s) {
    const int max = MaxLength();
    if (FBlankChar == 0 || max < 1 || s.empty()) return s;
    QString q = QString::fromStdString(s);
    while (q.size() < max) q.prepend(QChar(FBlankChar));
    return q.toStdString();
}

void TCXEdit::SetText(const std::string& s) { TCustomEdit::SetText(Filled(s)); }

std::int32_t TCXEdit::GetAsInteger() { return DecimalOr0(Text()); }

void TCXEdit::SetAsInteger(std::int32_t value) { SetText(std::to_string(value)); }

bool TCXEdit::Modified() { return LineEdit(this)->isModified(); }

void TCXEdit::SetModified(bool value) { LineEdit(this)->setModified(value); }

void TCXEdit::DoExit() {
    std::string s = Text();
    // Read before the text is replaced, because setting a QLineEdit's text clears its modified
    // flag; it is put back below. With trimming on, a text changed here counts as modified even if
    // nothing was typed.
    bool modified = Modified();
    if (FTrimSpaces) {
        QString q = QString::fromStdString(s);
        qsizetype a = 0, b = q.size();
        while (a < b && q.at(a).unicode() <= 32) ++a;
        while (b > a && q.at(b - 1).unicode() <= 32) --b;
        s = q.mid(a, b - a).toStdString();
        modified = true;
    }
    s = Filled(s);
    if (s != Text()) {
        SetText(s);
        SetModified(modified);
    }
    TCustomEdit::DoExit();
}

void TCXEdit::WMPaste() {
    QLineEdit* edit = LineEdit(this);
    if (ReadOnly()) return;
    const QString clip = QApplication::clipboard()->text();
    QString text = edit->text();
    int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (edit->hasSelectedText()) text.remove(start, edit->selectedText().size());
    QString taken;
    // Each character goes through KeyPress as if typed, so the character set and OnKeyPress decide
    // on it. With numbers only, a maximum length of 5 and the text 12, pasting 3a45 takes 345,
    // which just fits the three free places.
    for (QChar c : clip)
        if (KeyAccepted(c.unicode())) taken += c;
    const int max = MaxLength();
    if (max > 0) taken.truncate(std::max<qsizetype>(0, max - text.size()));
    text.insert(start, taken);
    SetText(text.toStdString());
    // SetText may have padded on the left, which shifts the caret by the difference in length:
    // pasting 42 into an empty field padded to 00042 puts it at 0 + 2 + 3 = 5.
    edit->setCursorPosition(start + static_cast<int>(taken.size()) + (edit->text().size() - text.size()));
    edit->setModified(true);
}

// ---- TLotDateEdit

TLotDateEdit::TLotDateEdit(Rtl::TComponent* owner) : TCustomEdit(owner), FHint("Format: 'yyyy/mm'") {
    InitWidget();
    SetMaxLength(7);
    Widget()->setToolTip(QString::fromStdString(FHint));
    Clear();
}

const Rtl::TPropertyTable& TLotDateEdit::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TLotDateEdit;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("Epoch", &E::Epoch, &E::SetEpoch).Default(1980).Declared("OnKeyPress", nullptr);
        return b.Build();
    }();
    return table;
}

void TLotDateEdit::InitWidget() {
    auto* edit = LineEdit(this);
    // The change event is ours: none while the field sets its own text.
    QObject::disconnect(edit, &QLineEdit::textChanged, edit, nullptr);
    // The disconnect has to come before this, for it drops the textChanged connections whose
    // receiver is the edit, and this one would be among them. Change then runs inside the call
    // that alters the text.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Change(); });
    new TEventHook(edit, [this, edit](QEvent* e) {
        if (FilteredContextMenu(edit, e, [this] { WMPaste(); })) return true;
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) return false;
            // Calling event directly bypasses the event filters, so the hook is not entered again.
            // The edit handles the click first and places its caret, and the selection made by
            // HandleMouseEvent then replaces that.
            static_cast<QObject*>(edit)->event(e);
            HandleMouseEvent(m->position().toPoint().x());
            return true;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsPasteKey(k)) {
            WMPaste();
            return true;
        }
        std::uint16_t vk = 0;
        switch (k->key()) {
        case Qt::Key_Backspace: vk = Rtl::VK_BACK; break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: vk = Rtl::VK_TAB; break;
        case Qt::Key_Home: vk = 0x24; break;
        case Qt::Key_End: vk = 0x23; break;
        case Qt::Key_Left: vk = Rtl::VK_LEFT; break;
        case Qt::Key_Right: vk = Rtl::VK_RIGHT; break;
        case Qt::Key_Up: vk = Rtl::VK_UP; break;
        case Qt::Key_Down: vk = Rtl::VK_DOWN; break;
        case Qt::Key_Delete: vk = Rtl::VK_DELETE; break;
        default: vk = k->key() >= 0x20 && k->key() <= 0x5A ? static_cast<std::uint16_t>(k->key()) : 0;
        }
        UiKit::TShiftState shift;
        if (k->modifiers() & Qt::ShiftModifier) shift.Include(UiKit::ssShift);
        if (k->modifiers() & Qt::ControlModifier) shift.Include(UiKit::ssCtrl);
        if (k->modifiers() & Qt::AltModifier) shift.Include(UiKit::ssAlt);
        // LotKeyDown sees the caret and the text before a digit changes them, so it has to come
        // before LotKeyPress. Its false, given for Tab, hands the event on to Qt, which moves the
        // focus.
        if (!LotKeyDown(vk, shift)) return false;
        if (!k->text().isEmpty() && k->text().at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            char16_t key = k->text().at(0).unicode();
            LotKeyPress(key);
        }
        return true;
    });
}

int TLotDateEdit::CaretPos() { return LineEdit(this)->cursorPosition(); }

void TLotDateEdit::SetFieldText(const std::string& s) {
    // As the platform's edit does when its text is set, the caret goes to the start.
    ++FSettingText;
    // Setting the text raises textChanged, so Change runs inside this call. The counter tells it
    // to take the caret as 0, and it nests in case OnChange sets the text again.
    TCustomEdit::SetText(s);
    --FSettingText;
    LineEdit(this)->setCursorPosition(0);
}

// The slash's position counted from 1, which equals the caret position just after it: in 1984/05
// it is 5, so a caret at 0 to 4 is in the year and one above 5 in the month. Without a slash the
// result is 7, the full length.
int TLotDateEdit::GetHashPos() {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    return p == std::string::npos ? 7 : static_cast<int>(p) + 1;
}

std::string TLotDateEdit::GetYearStr() {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    return p == std::string::npos ? t : t.substr(0, p);
}

std::string TLotDateEdit::GetMonthStr() {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    return p == std::string::npos ? std::string() : t.substr(p + 1);
}

std::string TLotDateEdit::SlashOn() {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    return p == std::string::npos ? std::string() : t.substr(p);
}

// Years below 100 fall in the hundred years that start at the epoch: with 1980, 80 gives 1900 + 80
// = 1980, and 79, being below 80, gives 2000 + 79 = 2079. A blank year, read as 0, becomes 2000.
int TLotDateEdit::ResolveEpoch(int year) const {
    if (year >= 100) return year;
    int c = FEpoch / 100 * 100;
    if (year < FEpoch % 100) c += 100;
    return c + year;
}

int TLotDateEdit::GetYearInt() { return ResolveEpoch(DecimalOr0(GetYearStr())); }

int TLotDateEdit::GetMonthInt() { return DecimalOr0(GetMonthStr()); }

bool TLotDateEdit::DateValid() {
    const int m = GetMonthInt();
    return m >= 1 && m <= 12;
}

// Gives the last day of the month, so 1984/02 is the 29th. 0 stands for a missing or invalid
// month, and SetDate takes the same 0 as a blank field.
Rtl::TDateTime TLotDateEdit::GetDate() {
    if (!DateValid()) return 0;
    const int y = std::clamp(GetYearInt(), 1, 9999);
    const int m = GetMonthInt();
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return Rtl::EncodeDate(y, m, days[m - 1] + (m == 2 && leap ? 1 : 0));
}

void TLotDateEdit::SetDate(Rtl::TDateTime value) {
    if (value == 0) {
        SetFieldText(EmptyDisplay);
        return;
    }
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d/%.2d", p.Year, p.Month);
    SetFieldText(buf);
}

void TLotDateEdit::Clear() {
    // Holds Change back altogether, so clearing raises no OnChange, while other calls of
    // SetFieldText do raise it.
    ++FUpdating;
    SetFieldText("");
    SetFieldText(EmptyDisplay);
    --FUpdating;
}

void TLotDateEdit::Loaded() { Clear(); }

void TLotDateEdit::SetYearInt(int value) {
    // A short year is written three wide, one less than its four places, which leaves room under
    // the maximum length of 7 for the digit LotKeyPress inserts next: 19 gives " 19/05", six
    // characters, and a typed 8 makes it " 198/05".
    SetFieldText(value <= 0 ? "   " + SlashOn() : Fmt("%3.d%s", value, SlashOn()));
}

void TLotDateEdit::SetMonthInt(int value) {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    const std::string upTo = p == std::string::npos ? t : t.substr(0, p + 1);
    if (value <= 0) {
        SetFieldText(upTo + "  ");
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", value);
    SetFieldText(upTo + buf);
}

// Rewrites the field in its full form and keeps a missing part blank: with epoch 1980, 85/5
// becomes 1985/05. The caret ends at the start, so callers select a part afterwards, not before.
void TLotDateEdit::UpdateDisplay() {
    const bool yearBlank = Rtl::Trim(GetYearStr()).empty();
    const int month = GetMonthInt();
    char buf[64];
    if (!yearBlank) {
        if (month < 1)
            std::snprintf(buf, sizeof buf, "%.4d/  ", GetYearInt());
        else
            std::snprintf(buf, sizeof buf, "%.4d/%.2d", GetYearInt(), month);
    } else if (month < 1) {
        std::snprintf(buf, sizeof buf, "%s", EmptyDisplay);
    } else {
        std::snprintf(buf, sizeof buf, "    /%.2d", month);
    }
    SetFieldText(buf);
}

void TLotDateEdit::SelectYear() {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    if (p == std::string::npos)
        LineEdit(this)->selectAll();
    else
        LineEdit(this)->setSelection(0, static_cast<int>(p));
}

void TLotDateEdit::SelectMonth() {
    const std::string t = Text();
    const std::size_t p = t.find('/');
    if (p != std::string::npos)
        LineEdit(this)->setSelection(static_cast<int>(p) + 1, static_cast<int>(t.size() - p - 1));
}

void TLotDateEdit::Change() {
    if (FUpdating) return;
    if (OnChange) OnChange(this);
    const int s = GetHashPos();
    // Corrects a month typed past 12 by dropping its first digit: 1984/3 plus a 5 is 1984/35, and
    // cutting the character at index 5 leaves 1984/5. While the field sets its own text the caret
    // counts as 0, so this branch is skipped and cannot call itself through SetFieldText.
    if ((FSettingText ? 0 : CaretPos()) > s && !GetMonthStr().empty() && GetMonthInt() >= 13) {
        const std::string t = Text();
        SetFieldText(t.substr(0, static_cast<std::size_t>(s)) + t.substr(static_cast<std::size_t>(s) + 1));
        LineEdit(this)->end(false);
    }
}

void TLotDateEdit::HandleMouseEvent(int x) {
    const QFontMetrics fm(LineEdit(this)->font());
    const int year = fm.horizontalAdvance(QString::fromStdString(GetYearStr()));
    if (x < year)
        SelectYear();
    else if (x <= year + fm.horizontalAdvance(QStringLiteral("/")))
        LineEdit(this)->selectAll();
    else
        SelectMonth();
}

void TLotDateEdit::DoExit() {
    if (DateValid()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4d/%.2d", GetYearInt(), GetMonthInt());
        SetFieldText(buf);
    } else {
        // Without a valid month the whole field is cleared, the year too: 1984/ does not survive
        // leaving. A blank field or a lone slash is left as it is.
        const std::string t = Rtl::Trim(Text());
        if (!t.empty() && t != "/") Clear();
    }
    TCustomEdit::DoExit();
}

bool TLotDateEdit::LotKeyDown(std::uint16_t key, UiKit::TShiftState shift) {
    // Taken before the switch, because SetFieldText moves the caret to the start, after which the
    // month would look like the year.
    const bool inYear = CaretPos() < GetHashPos();
    const int month = GetMonthInt();
    auto dateOf = [](int y, int m) { return Rtl::EncodeDate(std::clamp(y, 1, 9999), m, 15); };
    switch (key) {
    case Rtl::VK_TAB: UpdateDisplay(); return false;
    case 0x24: SelectYear(); break;
    case 0x23: SelectMonth(); break;
    case Rtl::VK_LEFT:
        UpdateDisplay();
        SelectYear();
        break;
    case Rtl::VK_RIGHT:
        UpdateDisplay();
        SelectMonth();
        break;
    case Rtl::VK_UP:
        if (inYear) {
            const int y = GetYearInt();
            if (y < 9999) SetFieldText(std::to_string(y + 1) + SlashOn());
            UpdateDisplay();
            SelectYear();
        } else {
            // Month 12 goes on to January of the next year, and a blank month, read as 0, becomes
            // 1. Going down, month 1 or a blank one leads to December of the year before.
            SetDate(month >= 0 && month <= 11 ? dateOf(GetYearInt(), month + 1) : dateOf(GetYearInt() + 1, 1));
            UpdateDisplay();
            SelectMonth();
        }
        break;
    case Rtl::VK_DOWN:
        if (inYear) {
            const int y = GetYearInt();
            if (y > 1) SetFieldText(std::to_string(y - 1) + SlashOn());
            UpdateDisplay();
            SelectYear();
        } else {
            SetDate(month >= 2 && month <= 12 ? dateOf(GetYearInt(), month - 1) : dateOf(GetYearInt() - 1, 12));
            UpdateDisplay();
            SelectMonth();
        }
        break;
    case Rtl::VK_DELETE:
        if (LineEdit(this)->selectedText().size() > 5) {
            SetYearInt(0);
            SetMonthInt(0);
            UpdateDisplay();
            SelectYear();
        } else if (inYear) {
            SetYearInt(0);
            UpdateDisplay();
            SelectYear();
        } else {
            SetMonthInt(0);
            UpdateDisplay();
            SelectMonth();
        }
        break;
    case 'A':
        if (shift.Contains(UiKit::ssCtrl)) LineEdit(this)->selectAll();
        break;
    default: break;
    }
    return true;
}

void TLotDateEdit::LotKeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
    if (key == 0) return;
    QLineEdit* edit = LineEdit(this);
    if (key == u'/') {
        UpdateDisplay();
        SelectMonth();
        return;
    }
    if (key < u'0' || key > u'9' || ReadOnly()) return;
    if (edit->selectedText().size() >= 7) Clear();
    const int s = GetHashPos();
    const int p = CaretPos();
    if (p < s) {
        const std::string year = Rtl::Trim(GetYearStr());
        // The digits move up from the right: year 198 is written back as 198/ and a typed 4 goes
        // in before the slash, giving 1984/. A year of four digits is full, so the next digit
        // starts it afresh.
        SetYearInt(year.size() >= 4 ? 0 : DecimalOr0(year));
        edit->setCursorPosition(GetHashPos() - 1);
    } else if (p > s) {
        // A month of two characters, digits or blanks, is cut off so that the digit begins a new
        // one: 1984/05 and a 1 give 1984/1, and a 2 after that gives 1984/12.
        if (GetMonthStr().size() == 2) SetFieldText(Text().substr(0, static_cast<std::size_t>(GetHashPos())));
        edit->end(false);
    }
    edit->insert(QString(QChar(key)));
}

void TLotDateEdit::WMPaste() {
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty() || ReadOnly()) {
        BaseRuntime::tcGUI::GuiHost().MessageBeep(0);
        return;
    }
    const std::string t = clip.toStdString();
    const std::size_t slash = t.find('/');
    const std::size_t k = slash == std::string::npos ? t.size() : slash + 1; // 1-based
    const std::string yearText = t.substr(0, k - 1);
    const std::string monthText = k < t.size() ? t.substr(k) : std::string();
    long long y = -1, m = -1;
    // The clipboard has to hold both parts, a year of 0 to 9999 and a month of 1 to 12; without a
    // slash the month text is empty and ReadDecimal refuses it. The field is touched only after
    // both pass, and UpdateDisplay then turns 85/5 into 1985/05.
    if (!ReadDecimal(yearText, y) || y < 0 || y > 9999 || !ReadDecimal(monthText, m) || m < 1 || m > 12) {
        BaseRuntime::tcGUI::GuiHost().MessageBeep(0);
        return;
    }
    SetFieldText(yearText + "/" + monthText);
    UpdateDisplay();
    LineEdit(this)->selectAll();
}

} // namespace CXControls
