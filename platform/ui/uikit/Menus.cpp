// Popup menu over QMenu.

#include "platform/ui/uikit/Menus.h"

#include <QMenu>
#include <QWidget>

namespace UiKit {

TPopupMenu::~TPopupMenu() {
    delete FMenu;
}

int TPopupMenu::Add(const std::string& caption, TNotifyEvent onClick) {
    FItems.push_back(TMenuItem{caption, true, true, std::move(onClick)});
    return Count() - 1;
}

void TPopupMenu::SetChecked(int index, bool checked) {
    TMenuItem& item = Items(index);
    if (checked && item.RadioItem)
        for (TMenuItem& other : FItems)
            if (&other != &item && other.RadioItem && other.GroupIndex == item.GroupIndex) other.Checked = false;
    item.Checked = checked;
}

void TPopupMenu::Prepare() {
    if (OnPopup) OnPopup(this);
}

bool TPopupMenu::Click(int index) {
    if (index < 0 || index >= Count()) return false;
    TMenuItem item = FItems[std::size_t(index)];
    if (!item.Visible || !item.Enabled || item.Caption == "-" || !item.OnClick) return false;
    item.OnClick(this);
    return true;
}

std::vector<std::string> TPopupMenu::VisibleCaptions() const {
    std::vector<std::string> captions;
    for (const TMenuItem& item : FItems)
        if (item.Visible) captions.push_back(item.Caption);
    return captions;
}

void TPopupMenu::Popup(TControl* control, int x, int y) {
    Prepare();
    delete FMenu;
    FMenu = new QMenu;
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
        QObject::connect(action, &QAction::triggered, FMenu, [this, i] { Click(i); });
    }
    QWidget* widget = control ? control->Widget() : nullptr;
    FMenu->popup(widget ? widget->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
}

} // namespace UiKit
