// Popup menu over QMenu.

#include "platform/ui/uikit/Menus.h"

#include <QMenu>
#include <QWidget>

#include <utility>

namespace UiKit {

namespace {
// A menu's widget may be on show, or its item's handler may be running, when the menu lets go of it: it is cut
// off from the menu and goes once the event loop is back.
void Retire(QMenu* menu) {
    if (!menu) return;
    for (QAction* action : menu->actions()) action->disconnect(menu);
    menu->hide();
    menu->deleteLater();
}
} // namespace

TPopupMenu::~TPopupMenu() {
    Retire(std::exchange(FMenu, nullptr));
}

int TPopupMenu::Add(const std::string& caption, TNotifyEvent onClick) {
    TMenuItem item;
    item.Caption = caption;
    item.OnClick = std::move(onClick);
    FItems.push_back(std::move(item));
    return Count() - 1;
}

void TPopupMenu::Prepare() {
    // The handler is held while it runs: it may set another one.
    if (TNotifyEvent handler = OnPopup) handler(this);
}

bool TPopupMenu::Click(int index) {
    if (index < 0 || index >= Count()) return false;
    TMenuItem item = FItems[std::size_t(index)];
    if (!item.Visible || !item.Enabled || item.Caption == "-" || !item.OnClick) return false;
    const int outer = FClicked;
    FClicked = index;
    // The handler may free the menu: nothing of it is touched afterwards then.
    const std::weak_ptr<int> alive = FAlive;
    try {
        item.OnClick(this);
    } catch (...) {
        if (!alive.expired()) FClicked = outer;
        throw;
    }
    if (!alive.expired()) FClicked = outer;
    return true;
}

void TPopupMenu::Clear() {
    FItems.clear();
}

void TPopupMenu::SetChecked(int index, bool checked) {
    TMenuItem& item = Items(index);
    if (checked && item.RadioItem)
        for (TMenuItem& other : FItems)
            if (&other != &item && other.RadioItem && other.GroupIndex == item.GroupIndex) other.Checked = false;
    item.Checked = checked;
}

std::vector<std::string> TPopupMenu::VisibleCaptions() const {
    std::vector<std::string> captions;
    for (const TMenuItem& item : FItems)
        if (item.Visible) captions.push_back(item.Caption);
    return captions;
}

void TPopupMenu::Popup(TControl* control, int x, int y) {
    const std::weak_ptr<int> alive = FAlive;
    Prepare();
    if (alive.expired()) return;
    Retire(std::exchange(FMenu, new QMenu));
    for (int i = 0; i < Count(); ++i) {
        const TMenuItem& item = FItems[std::size_t(i)];
        if (!item.Visible) continue;
        if (item.Caption == "-") {
            FMenu->addSeparator();
            continue;
        }
        QAction* action = FMenu->addAction(QString::fromStdString(item.Caption));
        action->setEnabled(item.Enabled);
        action->setCheckable(item.RadioItem || item.Checked);
        action->setChecked(item.Checked);
        QObject::connect(action, &QAction::triggered, FMenu, [this, i] { HandleEvent(this, [this, i] { Click(i); }); });
    }
    QWidget* widget = control ? control->Widget() : nullptr;
    FMenu->popup(widget ? widget->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
}

std::vector<std::string> TPopupMenu::ShownCaptions() const {
    std::vector<std::string> captions;
    if (!FMenu || !FMenu->isVisible()) return captions;
    for (QAction* action : FMenu->actions())
        if (!action->isSeparator()) captions.push_back(action->text().toStdString());
    return captions;
}

bool TPopupMenu::ChooseShown(const std::string& caption) {
    if (!FMenu || !FMenu->isVisible()) return false;
    for (QAction* action : FMenu->actions())
        if (!action->isSeparator() && action->isEnabled() && action->text().toStdString() == caption) {
            // As a click on the item: the menu closes, then the item's action runs.
            FMenu->hide();
            action->trigger();
            return true;
        }
    return false;
}

} // namespace UiKit
