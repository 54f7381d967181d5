/*
 * Puts Qt widgets behind the toolkit's controls and turns Qt's signals into the controls' own
 * events. Methods fetch their widget with Widget() and cast it back, so each cast relies on the
 * type the control was created with. Much of the state, such as picked items, texts and checks,
 * lives in the widget and not in fields. Changes made in code are told from the user's either by
 * flags raised around the change (combo box, page control) or by listening to a signal that
 * setters do not emit (check box, radio group). The font settings and the watcher of mouse presses
 * are shared by the whole program.
 */
#include "ui/viewkit/CUIControls.h"

#include "platform/rtl/SysUtils.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace ViewKit {

namespace {
// The cast is unchecked: it holds because TCUIComboBox::CreateWidget makes a QComboBox. An
// override that creates another widget would break every caller.
QComboBox* Box(UiKit::TControl* c) {
    return static_cast<QComboBox*>(c->Widget());
}
} // namespace

// ---- TCUIComboBox

TCUIComboBox::TCUIComboBox(Rtl::TComponent* owner) : UiKit::TControl(owner) {
    SetTabStop(true);
}

// Both handlers read the announce flag when the signal comes, not when they are connected, so a
// derived constructor may still set it after the widget exists.
QWidget* TCUIComboBox::CreateWidget() {
    auto* box = new QComboBox;
    box->setEditable(false);
    box->setMaxVisibleItems(FDropDownCount);
    // A pick of the user's is announced by activated; a change in code only where the list asks for it (the
    // user's pick then comes through the index change alone, not twice).
    QObject::connect(box, &QComboBox::activated, box, [this](int) {
        if (!FAnnounceCodeChanges && OnChange) OnChange(this);
    });
    // This signal comes for the user's picks and for code alike. FFilling keeps it quiet while
    // AddItem and Clear shift the index as a side effect.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int) {
        if (FAnnounceCodeChanges && !FFilling && OnChange) OnChange(this);
    });
    return box;
}

// Qt picks the first item put into an empty box by itself. With FPickFirstItem that pick stays,
// but silently, since FFilling is up; without it the pick is undone below.
int TCUIComboBox::AddItem(const std::string& text, std::intptr_t object) {
    QComboBox* box = Box(this);
    // Must be read before the item is added, as the insertion itself may move the index from -1 to
    // 0.
    const bool keepNone = box->currentIndex() < 0 && !FPickFirstItem;
    FFilling = true;
    box->addItem(QString::fromStdString(text), QVariant::fromValue<qlonglong>(object));
    // A list that had nothing picked keeps nothing picked: adding is no choice.
    if (keepNone) box->setCurrentIndex(-1);
    FFilling = false;
    return box->count() - 1;
}

// The picked index drops to -1 without OnChange, even where code changes are announced.
void TCUIComboBox::Clear() {
    FFilling = true;
    Box(this)->clear();
    FFilling = false;
}

int TCUIComboBox::ItemCount() {
    return Box(this)->count();
}
// An index out of range gives an empty text here, while Objects raises EListError for it.
std::string TCUIComboBox::Items(int index) {
    return Box(this)->itemText(index).toStdString();
}

std::vector<std::string> TCUIComboBox::ItemTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < ItemCount(); ++i)
        texts.push_back(Items(i));
    return texts;
}

std::intptr_t TCUIComboBox::Objects(int index) {
    if (index < 0 || index >= ItemCount())
        throw Rtl::EListError(Rtl::Format("List index out of bounds (%d)", index));
    return static_cast<std::intptr_t>(Box(this)->itemData(index).toLongLong());
}

int TCUIComboBox::IndexOfObject(std::intptr_t object) {
    for (int i = 0; i < ItemCount(); ++i)
        if (Objects(i) == object) return i;
    return -1;
}

// Qt's default match applies: the whole text, case-sensitive.
int TCUIComboBox::IndexOf(const std::string& text) {
    return Box(this)->findText(QString::fromStdString(text));
}
int TCUIComboBox::ItemIndex() {
    return Box(this)->currentIndex();
}
// An index past the end clears the pick: with 3 items, 3 becomes -1. OnChange runs only through
// the index signal, so only where code changes are announced and the index really moves.
void TCUIComboBox::SetItemIndex(int index) {
    Box(this)->setCurrentIndex(index < ItemCount() ? index : -1);
}
std::string TCUIComboBox::Text() {
    return Box(this)->currentText().toStdString();
}

void TCUIComboBox::SetDropDownCount(int value) {
    FDropDownCount = std::max(1, value);
    Box(this)->setMaxVisibleItems(FDropDownCount);
}

// Qt does not emit activated for a change made in code, so OnChange is called by hand. Picking the
// item that is already picked runs it too: in an announcing list, going from 1 to 1 emits no index
// signal and the last line makes the call, while going from 1 to 2 has made it already.
void TCUIComboBox::SelectItem(int index) {
    const int before = ItemIndex();
    SetItemIndex(index);
    // Where code changes are announced the index change already ran OnChange.
    if (FAnnounceCodeChanges && ItemIndex() != before) return;
    if (OnChange) OnChange(this);
}

TComboBox::TComboBox(Rtl::TComponent* owner) : TCUIComboBox(owner) {
    FAnnounceCodeChanges = true;
    FPickFirstItem = true;
}

// ---- TCUIStatusBar

QWidget* TCUIStatusBar::CreateWidget() {
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    return bar;
}

// The bar becomes the label's parent and deletes it; FPanels keeps a plain pointer to it. The
// position in FPanels is the index the other panel methods take.
void TCUIStatusBar::AddPanel(int width, const std::string& text, bool centred) {
    auto* bar = qobject_cast<QStatusBar*>(Widget());
    auto* label = new QLabel(QString::fromStdString(text));
    label->setFixedWidth(width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (centred) label->setAlignment(Qt::AlignCenter);
    bar->addWidget(label);
    FPanels.push_back({width, text, centred, label});
}

// at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned number
// and is caught the same way.
int TCUIStatusBar::PanelWidth(int index) {
    return FPanels.at(static_cast<std::size_t>(index)).Width;
}

std::string TCUIStatusBar::PanelText(int index) {
    return FPanels.at(static_cast<std::size_t>(index)).Text;
}

// The text is kept twice, in the record that PanelText reads and in the label on screen, so both
// must change together.
void TCUIStatusBar::SetPanelText(int index, const std::string& text) {
    TPanelRec& panel = FPanels.at(static_cast<std::size_t>(index));
    panel.Text = text;
    static_cast<QLabel*>(panel.Label)->setText(QString::fromStdString(text));
}

// ---- TZtCUIPanel

TZtCUIPanel::TZtCUIPanel(Rtl::TComponent* owner) : UiKit::TPanel(owner) {
    // The argument is the field itself, which SetColorScheme assigns to; this works because the
    // name is not read again after that assignment.
    SetColorScheme(FScheme);
}

// An unknown name raises before the field or the palette is touched, so the panel keeps its former
// scheme. The stored name is the style object's own, not the caller's spelling.
void TZtCUIPanel::SetColorScheme(const std::string& name) {
    const int index = TCUI::IndexOfScheme(name);
    if (index < 0) throw Rtl::EConvertError("Unknown colour scheme " + name);
    FScheme = TCUI::Scheme(index).Name;
    QWidget* w = Widget();
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(TCUI::Scheme(index).Background));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TCUI::Scheme(index).Foreground));
    w->setPalette(palette);
    // Without this a plain child widget does not paint its Window colour and the parent's
    // background shows through.
    w->setAutoFillBackground(true);
}

// ---- TCUICheckBox

TCUICheckBox::TCUICheckBox(Rtl::TComponent* owner) : UiKit::TCheckBox(owner) {
    // clicked comes from the user's clicks (and click()), never from setChecked.
    auto* box = static_cast<QCheckBox*>(Widget());
    QObject::connect(box, &QCheckBox::clicked, box, [this](bool) {
        if (OnClick) OnClick(this);
    });
}

// Qt's click() toggles the box and emits clicked, so OnClick runs through the connection made in
// the constructor and must not be called here as well.
void TCUICheckBox::Click() {
    if (!Enabled()) return;
    static_cast<QCheckBox*>(Widget())->click();
}

// ---- TCUIRadioGroup

namespace {
// RadioLine is the distance from one row to the next; Arrange makes the buttons 2 less in height,
// which leaves the gap between rows.
constexpr int RadioTop = 20, RadioLeft = 10, RadioLine = 22;
}

QWidget* TCUIRadioGroup::CreateWidget() {
    return UiKit::TGroupBox::CreateWidget();
}

// Rebuilds all buttons, so nothing is checked afterwards, whatever was checked before. The buttons
// are children of one frame, which is what makes Qt treat them as mutually exclusive.
void TCUIRadioGroup::SetItems(const std::vector<std::string>& items) {
    QWidget* frame = Widget();
    for (QWidget* b : FButtons)
        delete b;
    FButtons.clear();
    FItems = items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(QString::fromStdString(items[i]), frame);
        button->setObjectName(QString("Item%1").arg(i));
        QObject::connect(button, &QRadioButton::clicked, button, [this](bool) {
            if (OnClick) OnClick(this);
        });
        // A child added to a parent that is already on screen stays hidden until it is shown.
        button->show();
        FButtons.push_back(button);
    }
    Arrange();
}

// Example: a group 220 wide with 2 columns gives (220 - 20) / 2 = 100 for each column. Item 3
// falls in row 1, column 1, so it stands at x = 10 + 100 = 110 and y = 20 + 22 = 42. The lower
// limit of 1 column avoids a division by zero.
void TCUIRadioGroup::Arrange() {
    // Items fill the columns row by row, as many rows as the columns need.
    const int columns = std::max(1, FColumns);
    const int width = std::max(0, Width() - 2 * RadioLeft) / columns;
    for (std::size_t i = 0; i < FButtons.size(); ++i) {
        const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
        FButtons[i]->setGeometry(RadioLeft + column * width, RadioTop + row * RadioLine, width, RadioLine - 2);
    }
}

void TCUIRadioGroup::SetColumns(int value) {
    if (value == FColumns) return;
    // The value is stored as given, and Columns returns it so; only Arrange raises it to at least
    // 1.
    FColumns = value;
    Arrange();
}

void TCUIRadioGroup::Resized() {
    UiKit::TGroupBox::Resized();
    Arrange();
}

int TCUIRadioGroup::ItemIndex() {
    for (std::size_t i = 0; i < FButtons.size(); ++i)
        if (static_cast<QRadioButton*>(FButtons[i])->isChecked()) return static_cast<int>(i);
    return -1;
}

// An index that fits no button, such as -1, leaves all unchecked. setChecked does not emit
// clicked, so OnClick stays silent.
void TCUIRadioGroup::SetItemIndex(int index) {
    for (std::size_t i = 0; i < FButtons.size(); ++i) {
        auto* button = static_cast<QRadioButton*>(FButtons[i]);
        // Unchecking the checked one of an exclusive group is refused by Qt.
        button->setAutoExclusive(false);
        button->setChecked(static_cast<int>(i) == index);
        button->setAutoExclusive(true);
    }
}

// Goes through Qt's click(), so OnClick runs even when the item was checked already.
void TCUIRadioGroup::ClickItem(int index) {
    if (!Enabled() || index < 0 || index >= ItemCount()) return;
    static_cast<QRadioButton*>(FButtons[static_cast<std::size_t>(index)])->click();
}

QWidget* TCUIRadioGroup::ItemButton(int index) {
    return FButtons.at(static_cast<std::size_t>(index));
}

// ---- TCUIPageControl

QWidget* TCUIPageControl::CreateWidget() {
    QWidget* w = UiKit::TWinControl::CreateWidget();
    auto* tabs = new QTabBar(w);
    tabs->setObjectName("Tabs");
    tabs->setExpanding(false);
    tabs->setDrawBase(true);
    QObject::connect(tabs, &QTabBar::currentChanged, tabs, [this](int index) {
        // FSyncing marks changes made by AddPage and ShowActivePage, which must not count as
        // clicks. Qt reports -1 when no tab is current.
        if (FSyncing || index < 0) return;
        FActive = index;
        ShowActivePage();
        if (OnChange) OnChange(this);
    });
    return w;
}

// Looks among direct children only, so the tab row of a page control nested in a page is never
// taken for this one.
QTabBar* TCUIPageControl::Tabs() {
    return Widget()->findChild<QTabBar*>("Tabs", Qt::FindDirectChildrenOnly);
}

// Tabs, FPages and FCaptions grow together and share one index; a change to one must be made in
// all three. The first page becomes the active one, later ones start hidden.
UiKit::TPanel* TCUIPageControl::AddPage(const std::string& caption) {
    auto* page = Rtl::New<UiKit::TPanel>(this);
    page->SetParent(this);
    page->SetAlign(UiKit::alClient);
    FPages.push_back(page);
    FCaptions.push_back(caption);
    // The first tab added becomes Qt's current tab and emits currentChanged, which would otherwise
    // run OnChange.
    FSyncing = true;
    Tabs()->addTab(QString::fromStdString(caption));
    FSyncing = false;
    if (FActive < 0) FActive = 0;
    ShowActivePage();
    return page;
}

void TCUIPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount() || index == FActive) return;
    FActive = index;
    ShowActivePage();
}

// Captions are compared exactly, case included.
void TCUIPageControl::SetActivePage(const std::string& caption) {
    const auto it = std::find(FCaptions.begin(), FCaptions.end(), caption);
    if (it != FCaptions.end()) SetActivePageIndex(static_cast<int>(it - FCaptions.begin()));
}

// Moves Qt's current tab with FSyncing down, so the handler from CreateWidget shows the page and
// runs OnChange. Clicking the tab that is current already emits nothing, so OnChange does not run.
void TCUIPageControl::ClickTab(int index) {
    if (!Enabled() || !TabsVisible() || index < 0 || index >= PageCount()) return;
    Tabs()->setCurrentIndex(index);
}

void TCUIPageControl::SetTabVisible(int index, bool visible) {
    if (index >= 0 && index < PageCount()) Tabs()->setTabVisible(index, visible);
}

bool TCUIPageControl::TabVisible(int index) {
    return index >= 0 && index < PageCount() && Tabs()->isTabVisible(index);
}

// Brings tab row and pages in line with FActive, so FActive must be set first. The guard is a
// plain flag and cannot nest: AddPage lowers its own before calling this.
void TCUIPageControl::ShowActivePage() {
    FSyncing = true;
    if (FActive >= 0) Tabs()->setCurrentIndex(FActive);
    FSyncing = false;
    for (int i = 0; i < PageCount(); ++i)
        Pages(i)->SetVisible(i == FActive);
    Realign();
}

// Anything below -1 counts as -1, the style's height. The tab row and the pages are laid out anew
// at once.
void TCUIPageControl::SetTabHeight(int value) {
    FTabHeight = std::max(-1, value);
    Tabs()->setVisible(FTabHeight != 0);
    Resized();
}

// Takes the tab row's room off the area the pages fill: with a height of 24, a rectangle 300 high
// starts 24 lower and is 276 high. The height must be worked out as in Resized, or pages and tabs
// would overlap or leave a gap.
void TCUIPageControl::AdjustClientRect(UiKit::TRect& rect) {
    if (FTabHeight == 0) return;
    const int h = FTabHeight > 0 ? FTabHeight : Tabs()->sizeHint().height();
    rect.Top += h;
    rect.Height = std::max(0, rect.Height - h);
}

void TCUIPageControl::Resized() {
    QTabBar* tabs = Tabs();
    // Hidden tabs are not placed; AdjustClientRect leaves them no room either.
    if (FTabHeight != 0) {
        const int h = FTabHeight > 0 ? FTabHeight : tabs->sizeHint().height();
        tabs->setGeometry(0, 0, Widget()->width(), h);
    }
    UiKit::TWinControl::Resized();
}

// ---- TCUIMemo

namespace {
QPlainTextEdit* MemoEdit(TCUIMemo* memo) { return qobject_cast<QPlainTextEdit*>(memo->Widget()); }
} // namespace

QWidget* TCUIMemo::CreateWidget() {
    auto* edit = new QPlainTextEdit;
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return edit;
}

std::string TCUIMemo::Text() { return MemoEdit(this)->toPlainText().toStdString(); }

// The comparison comes first so that OnChange runs only for a real difference. It runs after the
// edit holds the new text, so a handler that calls Text() gets that one.
void TCUIMemo::SetText(const std::string& text) {
    if (text == Text()) return;
    MemoEdit(this)->setPlainText(QString::fromStdString(text));
    if (OnChange) OnChange(this);
}

// A block is a paragraph, so wrapped lines do not count. "a\nb" has 2 blocks and gives 2; "a\nb\n"
// has 3, the last one empty, and also gives 2.
int TCUIMemo::LineCount() {
    QPlainTextEdit* edit = MemoEdit(this);
    if (edit->document()->isEmpty()) return 0;
    int lines = edit->document()->blockCount();
    if (edit->toPlainText().endsWith('\n')) --lines;
    return lines;
}

bool TCUIMemo::ReadOnly() { return MemoEdit(this)->isReadOnly(); }
void TCUIMemo::SetReadOnly(bool value) { MemoEdit(this)->setReadOnly(value); }

void TCUIMemo::SetWordWrap(bool value) {
    MemoEdit(this)->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// False hides the bar for good, even for a long text; the show-when-needed policy set in
// CreateWidget does not come back.
void TCUIMemo::SetVerticalScrollBar(bool value) {
    MemoEdit(this)->setVerticalScrollBarPolicy(value ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Splits 0xRRGGBB into bytes: 0x1F3A66 gives red 31, green 58, blue 102.
void TCUIMemo::SetFontColor(std::uint32_t rgb) {
    QPlainTextEdit* edit = MemoEdit(this);
    QPalette palette = edit->palette();
    const QColor colour(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>(rgb & 0xFF));
    // All three groups are set so that the colour stays when the edit is disabled or its window
    // loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Text, colour);
    edit->setPalette(palette);
}

std::uint32_t TCUIMemo::FontColor() {
    const QColor c = MemoEdit(this)->palette().color(QPalette::Active, QPalette::Text);
    return (static_cast<std::uint32_t>(c.red()) << 16) | (static_cast<std::uint32_t>(c.green()) << 8) |
           static_cast<std::uint32_t>(c.blue());
}

// Measures the text as one line: Qt does not treat line breaks as breaks in this call.
int TCUIMemo::TextHeight(const std::string& text) {
    return QFontMetrics(Widget()->font()).boundingRect(QString::fromStdString(text)).height();
}

// ---- TCUIBottomToolBar

TCUIBottomToolBar::TCUIBottomToolBar(Rtl::TComponent* owner) : UiKit::TPanel(owner) {
    SetHeight(DefaultHeight);
}

// Example: in a client area 400 wide and 41 high, two controls of 80 by 25 are placed from 392
// leftwards. The first goes to x = 312, y = 8; then 6 is left free and the second goes to x = 226.
// The first one added is thus the rightmost, and controls that do not fit run out at the left.
void TCUIBottomToolBar::RecalcControls() {
    int right = ClientWidth() - Margin;
    const int height = ClientHeight();
    for (int i = 0; i < ControlCount(); ++i) {
        UiKit::TControl* c = Controls(i);
        if (!c->Visible()) continue;
        const UiKit::TRect r = c->BoundsRect();
        right -= r.Width;
        c->SetBounds(right, std::max(0, (height - r.Height) / 2), r.Width, r.Height);
        right -= Spacing;
    }
}

void TCUIBottomToolBar::Resized() {
    UiKit::TPanel::Resized();
    RecalcControls();
}

// ---- TZtCUIButtonBig

void TZtCUIButtonBig::SetCaption(const std::string& value) {
    // The base call comes first, so that the text with its line breaks is what the button finally
    // shows while the base keeps the caption as given.
    UiKit::TButton::SetCaption(value);
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(CUIMessageText(value)));
}

std::string TZtCUIButtonBig::ShownCaption() { return static_cast<QPushButton*>(Widget())->text().toStdString(); }

// ---- TCUIEdit

namespace {
class TCUIEditWidget : public QLineEdit {
public:
    explicit TCUIEditWidget(TCUIEdit* owner) : FOwner(owner) {
        // textChanged comes for typing and for setText alike, so OnChange also runs when code
        // changes the text.
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (FOwner->OnChange) FOwner->OnChange(FOwner);
        });
    }

protected:
    // Runs OnKeyDown, then OnKeyPress, then Qt's own handling. Setting the key to 0 in either ends
    // the chain; any other change has no effect on what is typed, since Qt gets the original
    // event.
    void keyPressEvent(QKeyEvent* e) override {
        std::uint16_t key = 0;
        // Qt's codes for these keys differ from the virtual-key codes handlers compare with.
        // Letters and digits need no mapping: Qt::Key_A is 65 in both.
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: key = TCUIEdit::VK_RETURN; break;
        case Qt::Key_Delete: key = TCUIEdit::VK_DELETE; break;
        case Qt::Key_Backspace: key = TCUIEdit::VK_BACK; break;
        default: key = static_cast<std::uint16_t>(e->key() & 0xFFFF);
        }
        if (FOwner->OnKeyDown) {
            FOwner->OnKeyDown(FOwner, key);
            if (key == 0) return;
        }
        const QString text = e->text();
        // Only a single ASCII character that is printable, or backspace, is offered. Enter and
        // Delete reach OnKeyDown alone, and characters from 128 up go straight to the edit.
        if (FOwner->OnKeyPress && text.size() == 1 && text.at(0).unicode() < 128 &&
            (text.at(0).isPrint() || text.at(0).unicode() == 8)) {
            char c = static_cast<char>(text.at(0).unicode());
            FOwner->OnKeyPress(FOwner, c);
            if (c == 0) return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    TCUIEdit* FOwner;
};
} // namespace

QWidget* TCUIEdit::CreateWidget() {
    auto* edit = new TCUIEditWidget(this);
    edit->setFocusPolicy(Qt::StrongFocus);
    return edit;
}

std::string TCUIEdit::Text() { return static_cast<QLineEdit*>(Widget())->text().toStdString(); }

// Qt emits textChanged only if the text differs, so setting the same text again does not run
// OnChange.
void TCUIEdit::SetText(const std::string& text) {
    static_cast<QLineEdit*>(Widget())->setText(QString::fromStdString(text));
}

int TCUIEdit::SelStart() { return static_cast<QLineEdit*>(Widget())->cursorPosition(); }

void TCUIEdit::SetSelStart(int value) { static_cast<QLineEdit*>(Widget())->setCursorPosition(value); }

// ---- TCUIActionButton

TCUIActionButton::TCUIActionButton(Rtl::TComponent* owner) : UiKit::TButton(owner) {
    OnClick = [this](Rtl::TObject*) {
        if (FAction) FAction->Execute();
    };
}

// The action holds a callback that captures this button, so the button must sign off before it
// goes.
TCUIActionButton::~TCUIActionButton() {
    if (FAction) FAction->RemoveClient(this);
}

// Signs off from the old action before signing on to the new one, so that only one action drives
// the button. With null the button keeps the caption and states it last showed.
void TCUIActionButton::SetAction(UiKit::TAction* action) {
    if (action == FAction) return;
    if (FAction) FAction->RemoveClient(this);
    FAction = action;
    if (FAction) FAction->AddClient(this, [this] { ActionChanged(); });
    ActionChanged();
}

void TCUIActionButton::ActionChanged() {
    if (!FAction) return;
    SetCaption(FAction->Caption);
    SetEnabled(FAction->Enabled);
    SetVisible(FAction->Visible);
}

// Once the action is going away the pointer is only dropped; otherwise the destructor or SetAction
// would call RemoveClient on a destroyed action.
void TCUIActionButton::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TButton::Notification(component, operation);
    if (operation == UiKit::opRemove && component == FAction) FAction = nullptr;
}

// ---- TCUISingleTonSettings

TCUISingleTonSettings::TCUISingleTonSettings() {
    FFonts["default"] = TCUIFontDef{"Arial", 9, false, false, 0xFF000000};
    FFonts["caption"] = TCUIFontDef{"Arial", 10, true, false, 0xFF000000};
    FFonts["header"] = TCUIFontDef{"Arial", 12, true, false, 0xFF1F3A66};
    FFonts["small"] = TCUIFontDef{"Arial", 8, false, false, 0xFF000000};
    FFonts["fixed"] = TCUIFontDef{"Courier New", 9, false, false, 0xFF000000};
}

// Made at the first call and kept until the program ends.
TCUISingleTonSettings& TCUISingleTonSettings::Instance() {
    static TCUISingleTonSettings settings;
    return settings;
}

bool TCUISingleTonSettings::HasFontDef(const std::string& key) const {
    return FFonts.count(Rtl::LowerCase(key)) > 0;
}

TCUIFontDef TCUISingleTonSettings::FontDef(const std::string& key) const {
    auto it = FFonts.find(Rtl::LowerCase(key));
    return it != FFonts.end() ? it->second : FFonts.at("default");
}

void TCUISingleTonSettings::SetFontDef(const std::string& key, const TCUIFontDef& def) {
    FFonts[Rtl::LowerCase(key)] = def;
}

// Works in the toolkit's terms of inheritance: an empty family or a size of 0 keeps what the
// widget has, while bold, italic and colour are always set.
bool TCUISingleTonSettings::InitFontDef(UiKit::TControl* control, const std::string& key) const {
    if (!control || !HasFontDef(key)) return false;
    const TCUIFontDef def = FontDef(key);
    QWidget* w = control->Widget();
    QFont font = w->font();
    if (!def.Family.empty()) font.setFamily(QString::fromStdString(def.Family));
    if (def.PointSize > 0) font.setPointSize(def.PointSize);
    font.setBold(def.Bold);
    font.setItalic(def.Italic);
    w->setFont(font);
    QPalette palette = w->palette();
    // The colour goes into three roles because widgets differ in the one they draw with: labels
    // use WindowText, edits Text, buttons ButtonText.
    palette.setColor(QPalette::WindowText, QColor::fromRgba(def.Color));
    palette.setColor(QPalette::Text, QColor::fromRgba(def.Color));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(def.Color));
    w->setPalette(palette);
    return true;
}

// ---- BetterPopupList

namespace BetterPopupList {

namespace {
// Watches every mouse press of the program: where it was and whether a pop-up was open when it came.
class TPressWatcher : public QObject {
public:
    // Returns false in every case, so that it only notes presses and never keeps one from its
    // widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint global = e->globalPosition().toPoint();
        // A press the widget did not take goes on to its parents (as a copy at the same place and time): the
        // first widget counts.
        auto* receiver = static_cast<QWidget*>(watched);
        // Example: a press on a label that ignores it is sent on to the panel around it. The panel
        // is an ancestor of the noted widget, and place and time are equal, so the label stays
        // noted.
        if (Widget && receiver != Widget && receiver->isAncestorOf(Widget) && global == Global &&
            e->timestamp() == Timestamp)
            return false;
        Timestamp = e->timestamp();
        Global = global;
        Widget = static_cast<QWidget*>(watched);
        // The filter runs before the press is delivered, so a pop-up this press is about to close
        // is still active here. A press inside the pop-up itself does not count as closing it.
        QWidget* popup = QApplication::activePopupWidget();
        ClosedPopup = popup && popup != Widget->window();
        return false;
    }
    // These fields describe the last press noted. The widget may be destroyed before anyone asks,
    // hence the QPointer, which then turns null.
    quint64 Timestamp = 0;
    QPoint Global;
    QPointer<QWidget> Widget;
    bool ClosedPopup = false;
};

// Gives null while there is no application object. The watcher is the application's child and goes
// with it; the QPointer then turns null, and a later application gets a new watcher.
TPressWatcher* Watcher() {
    static QPointer<TPressWatcher> watcher;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new TPressWatcher;
        watcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
    return watcher;
}

} // namespace

// The first call may be the one that starts the watching, and then answers false for want of a
// press. The press stays noted, so asking again gives the same answer until another press or
// ResetMousePos.
bool WasControlClicked(UiKit::TControl* control) {
    TPressWatcher* w = Watcher();
    if (!w || !control || !w->Widget || w->ClosedPopup) return false;
    QWidget* widget = control->Widget();
    const QPoint local = widget->mapFromGlobal(w->Global);
    // Both tests are needed: the place alone would accept a press on another widget lying over the
    // control, the receiver alone one that landed outside its rectangle.
    return widget->rect().contains(local) && (w->Widget == widget || widget->isAncestorOf(w->Widget));
}

// Clearing the widget is enough to make WasControlClicked answer false; the old place and time are
// compared only while a widget is noted. Calling this early also starts the watching.
void ResetMousePos() {
    if (TPressWatcher* w = Watcher()) {
        w->Widget = nullptr;
        w->ClosedPopup = false;
    }
}

} // namespace BetterPopupList

} // namespace ViewKit
