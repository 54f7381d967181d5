// The multi-button over a QToolButton with a drop-down QMenu.

#include "ui/viewkit/uCUIMultiButton.h"

#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace ViewKit {

namespace {
// Keeps a list of items and shows the current one's caption on a tool button whose menu picks
// another. The menu is rebuilt from the items at each opening, and a pick goes through Choose,
// which updates the index, runs OnClick and closes. FOpen pairs the open and close events, so
// repeated calls raise neither twice.
QString DisplayText(const std::string& caption, bool wordWrap) {
    QString text = QString::fromStdString(caption);
    if (wordWrap) text.replace('|', '\n');
    return text;
}
} // namespace

int TZtCUIMultiButton::AddItem(const std::string& name, const std::string& caption, UiKit::TAction* action) {
    FItems.push_back(TMultiButtonItem{name, caption, action});
    // The first item added becomes current; later ones leave the index alone.
    if (FItemIndex < 0) FItemIndex = 0;
    ShowCaption();
    return ItemCount() - 1;
}

std::string TZtCUIMultiButton::ItemCaption(int index) {
    // Items uses at(), so a bad index throws std::out_of_range, a negative one included.
    TMultiButtonItem& item = Items(index);
    return item.Action ? item.Action->Caption : item.Caption;
}

void TZtCUIMultiButton::SetItemCaption(int index, const std::string& caption) {
    TMultiButtonItem& item = Items(index);
    // The caption is written into the action itself, so every item sharing that action shows it.
    if (item.Action)
        item.Action->Caption = caption;
    else
        item.Caption = caption;
    ShowCaption();
}

void TZtCUIMultiButton::SetItemIndex(int index) {
    // -1 is accepted and means no current item; DisplayCaption then falls back to Caption().
    if (index < -1 || index >= ItemCount()) return;
    FItemIndex = index;
    ShowCaption();
}

std::string TZtCUIMultiButton::DisplayCaption() {
    return FItemIndex >= 0 && FItemIndex < ItemCount() ? ItemCaption(FItemIndex) : Caption();
}

void TZtCUIMultiButton::ShowCaption() {
    SetCaption(DisplayCaption());
    if (auto* button = qobject_cast<QToolButton*>(Widget())) button->setText(DisplayText(Caption(), WordWrap));
}

void TZtCUIMultiButton::OpenSelection() {
    if (FOpen) return;
    // Set before the event, so a handler calling OpenSelection again returns at once.
    FOpen = true;
    if (OnBeforeSelectionOpen) OnBeforeSelectionOpen(this);
    ShowCaption();
}

void TZtCUIMultiButton::CloseSelection() {
    if (!FOpen) return;
    FOpen = false;
    if (OnAfterSelectionClose) OnAfterSelectionClose(this);
    ShowCaption();
}

void TZtCUIMultiButton::Choose(int index) {
    if (index < 0 || index >= ItemCount()) return;
    // Set before OnClick, so the handler already reads the new ItemIndex.
    FItemIndex = index;
    // The list closes after the choice has run, also when it raised.
    try {
        if (OnClick) OnClick(this);
    } catch (...) {
        CloseSelection();
        throw;
    }
    CloseSelection();
}

QWidget* TZtCUIMultiButton::CreateWidget() {
    auto* button = new QToolButton;
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, button, [this, menu] {
        // Runs before the rebuild, so items changed in OnBeforeSelectionOpen appear in this menu.
        OpenSelection();
        menu->clear();
        for (int i = 0; i < ItemCount(); ++i) {
            QAction* action = menu->addAction(DisplayText(ItemCaption(i), false));
            QObject::connect(action, &QAction::triggered, menu, [this, i] { Choose(i); });
        }
    });
    // The choice is delivered after the menu hides: closing waits for it.
    QObject::connect(menu, &QMenu::aboutToHide, button, [this, button] {
        // After a pick, Choose has already cleared FOpen and this call does nothing; after a
        // dismissal it does the closing.
        QTimer::singleShot(0, button, [this] { CloseSelection(); });
    });
    button->setMenu(menu);
    button->setText(DisplayText(DisplayCaption(), WordWrap));
    return button;
}

} // namespace ViewKit
