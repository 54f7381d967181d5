/*
 * Lets the user choose a report chart designer in a modal dialog and keeps the choice in
 * DesignerName. ShowModal first has FormShow fill the combo box from the report service, then
 * waits until a button goes through CloseWith. CloseWith asks FormCloseQuery, which on OK stores
 * the chosen text or refuses to close. A caller sets DesignerName beforehand to preselect an entry
 * and reads it after mrOk; a cancel leaves it unchanged.
 */
#include "app/fZDRbChartSettings.h"

#include "ui/reports/intZDReport.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace BaseAppViews {

// ---- Combo box

QWidget* TComboBox::CreateWidget() { return new QComboBox; }

void TComboBox::AddItems(const std::vector<std::string>& items) {
    auto* box = static_cast<QComboBox*>(Widget());
    for (const std::string& i : items) box->addItem(QString::fromStdString(i));
}

std::vector<std::string> TComboBox::Items() {
    auto* box = static_cast<QComboBox*>(Widget());
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

bool TComboBox::Editable() { return static_cast<QComboBox*>(Widget())->isEditable(); }
void TComboBox::SetEditable(bool value) { static_cast<QComboBox*>(Widget())->setEditable(value); }
int TComboBox::ItemIndex() { return static_cast<QComboBox*>(Widget())->currentIndex(); }
void TComboBox::SetItemIndex(int index) { static_cast<QComboBox*>(Widget())->setCurrentIndex(index); }
std::string TComboBox::Text() { return static_cast<QComboBox*>(Widget())->currentText().toStdString(); }
// Does nothing on a pick-only box, which is why FormShow makes the box editable before it sets the
// text.
void TComboBox::SetText(const std::string& text) {
    auto* box = static_cast<QComboBox*>(Widget());
    if (box->isEditable()) box->setEditText(QString::fromStdString(text));
}

namespace {
class TButtonControl : public UiKit::TControl {
    TN_CLASS(TButtonControl, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget() override {
        auto* b = new QPushButton;
        // The button is also the context object, so the connection ends with it. OnClick is looked
        // up at the moment of the click, so it may be assigned after the widget exists.
        QObject::connect(b, &QPushButton::clicked, b, [this] {
            if (OnClick) OnClick();
        });
        return b;
    }
};
} // namespace

// ---- Dialog

TfmZDRbChartSettings::TfmZDRbChartSettings(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetCaption("fmZDRbChartSettings");
    SetClientSize(231, 109);
    auto* label = Rtl::New<UiKit::TLabel>(this);
    label->SetParent(this);
    label->SetCaption("Designer:");
    label->SetBounds(8, 16, 50, 16);
    cbDesigners = Rtl::New<TComboBox>(this);
    cbDesigners->SetParent(this);
    cbDesigners->SetBounds(64, 12, 159, 22);
    auto* ok = Rtl::New<TButtonControl>(this);
    ok->SetParent(this);
    ok->SetCaption("O&K");
    ok->SetBounds(64, 72, 75, 25);
    ok->OnClick = [this] { CloseWith(mrOk); };
    // In a button text the ampersand is not shown; it marks the K as the shortcut letter.
    static_cast<QPushButton*>(ok->Widget())->setText("O&K");
    static_cast<QPushButton*>(ok->Widget())->setDefault(true);
    btnOK = ok;
    auto* cancel = Rtl::New<TButtonControl>(this);
    cancel->SetParent(this);
    cancel->SetBounds(148, 72, 75, 25);
    cancel->OnClick = [this] { CloseWith(mrCancel); };
    static_cast<QPushButton*>(cancel->Widget())->setText("Cancel");
    btnCancel = cancel;
}

void TfmZDRbChartSettings::FormShow() {
    std::vector<std::string> names;
    try {
        if (Rtl::Intf<BaseViews::IEMReportService> service = BaseViews::intZDReport::FindReportService())
            service->GetChartDesignIntfList(names);
    } catch (...) {
        // Clearing also drops names added before the failure, so the box becomes editable instead
        // of offering part of a list.
        names.clear(); // no service: the user types a name
    }
    cbDesigners->AddItems(names);
    if (!cbDesigners->Items().empty()) {
        cbDesigners->SetEditable(false);
        const auto items = cbDesigners->Items();
        // With the list "A", "B" and DesignerName "B" the index becomes 1. A name not in the list
        // leaves -1, so nothing is selected and OK is refused until the user picks an entry.
        int index = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == DesignerName) index = static_cast<int>(i);
        cbDesigners->SetItemIndex(index);
    } else {
        cbDesigners->SetEditable(true);
        cbDesigners->SetText(DesignerName);
    }
}

void TfmZDRbChartSettings::FormCloseQuery(bool& canClose) {
    // Just OK needs a designer; a cancel closes without any check and without touching
    // DesignerName.
    if (FClosing != mrOk) return;
    const std::string text = cbDesigners->Text();
    if (!text.empty()) {
        DesignerName = text;
    } else if (cbDesigners->ItemIndex() >= 0) {
        DesignerName = cbDesigners->Items().at(static_cast<std::size_t>(cbDesigners->ItemIndex()));
    } else {
        canClose = false;
        if (ShowError) ShowError("Designer Required");
        else QMessageBox::critical(Widget(), "Error", "Designer Required");
    }
}

// FClosing carries the wanted result just for the duration of the query. FModalResult is set after
// the query has agreed, so a refused OK leaves the loop in ShowModal running.
bool TfmZDRbChartSettings::CloseWith(TModalResult result) {
    FClosing = result;
    bool canClose = true;
    FormCloseQuery(canClose);
    FClosing = mrNone;
    if (!canClose) return false;
    FModalResult = result;
    if (Widget()) Widget()->hide();
    return true;
}

TfmZDRbChartSettings::TModalResult TfmZDRbChartSettings::ShowModal() {
    FModalResult = mrNone;
    FormShow();
    // The runner is called after FormShow, so it finds the list filled and the current designer
    // selected.
    if (ModalRunner) return ModalRunner(this);
    QWidget* w = Widget();
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    QEventLoop loop;
    while (FModalResult == mrNone && w->isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    // The loop also ends when the window disappears without a button, for example when it is
    // closed by its frame, and that counts as a cancel.
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return FModalResult;
}

} // namespace BaseAppViews
