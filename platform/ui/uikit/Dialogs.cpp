// Common dialogs: file dialogs, the print dialog, the hooks that drive them, and the printer list.

#include "platform/ui/uikit/Dialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <memory>
#include <utility>

namespace UiKit {

namespace {
// The function-local static is constructed on first use, so a hook can be set even while other
// global objects are still being initialised.
TDialogShownHook& ShownHook() {
    static TDialogShownHook hook;
    return hook;
}
TDialogErrorHook& ErrorHook() {
    static TDialogErrorHook hook;
    return hook;
}
TPrinterListHook& PrinterHook() {
    static TPrinterListHook hook;
    return hook;
}
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

// Moves the new hook in and hands the old one back, so a caller can restore it afterwards. Passing
// an empty function switches the hook off.
TDialogShownHook SetDialogShownHook(TDialogShownHook hook) {
    return std::exchange(ShownHook(), std::move(hook));
}
TDialogErrorHook SetDialogErrorHook(TDialogErrorHook hook) {
    return std::exchange(ErrorHook(), std::move(hook));
}
TPrinterListHook SetPrinterListHook(TPrinterListHook hook) {
    return std::exchange(PrinterHook(), std::move(hook));
}

int CommDlgExtendedError() {
    return ErrorHook() ? ErrorHook()() : 0;
}

std::vector<std::string> Printers() {
    if (PrinterHook()) return PrinterHook()();
    std::vector<std::string> names;
    const QString def = QPrinterInfo::defaultPrinterName();
    // The default printer goes in first and the loop skips it, so it is not listed twice: with
    // default B and available A, B, C the result is B, A, C.
    if (!def.isEmpty()) names.push_back(def.toStdString());
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        if (name != def) names.push_back(name.toStdString());
    return names;
}

// ---- TCommonDialog

TCommonDialog::~TCommonDialog() {
    if (FDialog) FDialog->reject();
}

bool TCommonDialog::Execute() {
    std::unique_ptr<QDialog> dialog(CreateDialog());
    if (!Title.empty()) dialog->setWindowTitle(Q(Title));
    FDialog = dialog.get();
    FEndedInCode = false;
    // The zero timer fires once exec() is running its event loop, so the handlers meet an open
    // dialog and may end it. The dialog is the timer's context, so the call is dropped if the
    // dialog is destroyed first.
    QTimer::singleShot(0, dialog.get(), [this] {
        if (OnShow) OnShow(this);
        if (FDialog && ShownHook()) ShownHook()(this);
    });
    const int result = dialog->exec();
    // Cleared before OnClose runs, so a handler sees IsOpen() false and a late EndDialog or Accept
    // does nothing.
    FDialog = nullptr;
    const bool confirmed = result == QDialog::Accepted;
    // After Accept the fields already hold the caller's values, and reading the widget here would
    // overwrite them.
    if (confirmed && !FEndedInCode) TakeValues(dialog.get());
    if (OnClose) OnClose(this);
    return confirmed;
}

void TCommonDialog::EndDialog(bool confirmed) {
    if (!FDialog) return;
    FEndedInCode = true;
    // done() makes exec() return in Execute, which still owns the dialog and deletes it.
    FDialog->done(confirmed ? QDialog::Accepted : QDialog::Rejected);
}

// ---- TOpenDialog

std::vector<std::pair<std::string, std::string>> TOpenDialog::FilterPairs() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> parts;
    std::string::size_type at = 0;
    // The <= lets a trailing bar yield a last, empty part: "A|" gives "A" and "", which is the
    // pair (A, empty).
    while (at <= Filter.size() && !Filter.empty()) {
        const auto bar = Filter.find('|', at);
        parts.push_back(Filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    // Parts are taken two at a time and an unpaired last one is dropped: "A|*.a|B" gives only (A,
    // *.a).
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

QDialog* TOpenDialog::CreateDialog() {
    auto* dialog = new QFileDialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(ForSaving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(ForSaving()                            ? QFileDialog::AnyFile
                        : Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
    // Qt's option is the negative of ours, hence the inversion.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !Options.Contains(ofOverwritePrompt));
    QStringList filters;
    for (const auto& [caption, pattern] : FilterPairs()) {
        QString p = Q(pattern);
        // Qt separates the patterns of one filter with spaces: caption "Sources" with "*.cpp;*.h"
        // becomes "Sources (*.cpp *.h)".
        p.replace(';', ' ');
        filters << Q(caption) + " (" + p + ")";
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // FilterIndex counts from 1, so 2 selects filters[1]. A value outside the list leaves Qt's
        // own choice in place.
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog->selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!InitialDir.empty()) dialog->setDirectory(Q(InitialDir));
    if (!FileName.empty()) dialog->selectFile(Q(FileName));
    return dialog;
}

void TOpenDialog::TakeValues(QDialog* dialog) {
    auto* files = static_cast<QFileDialog*>(dialog);
    const QStringList chosen = files->selectedFiles();
    if (!chosen.isEmpty()) FileName = chosen.first().toStdString();
    const int index = files->nameFilters().indexOf(files->selectedNameFilter());
    // Back to counting from 1; if the selected filter is not in the list, FilterIndex keeps its
    // value.
    if (index >= 0) FilterIndex = index + 1;
}

void TOpenDialog::Accept(const std::string& fileName, int filterIndex) {
    if (!FDialog) return;
    FileName = fileName;
    FilterIndex = filterIndex;
    EndDialog(true);
}

// ---- TPrintDialog

namespace {
// The print dialog with the printer it works on.
class TPrintDialogWidget : public QPrintDialog {
public:
    // The base class is initialised before FPrinter, so printer.get() is read while the argument
    // still owns the printer; the move then keeps it alive with the dialog.
    explicit TPrintDialogWidget(std::unique_ptr<QPrinter> printer)
        : QPrintDialog(printer.get()), FPrinter(std::move(printer)) {}

private:
    std::unique_ptr<QPrinter> FPrinter;
};
} // namespace

QDialog* TPrintDialog::CreateDialog() {
    auto printer = std::make_unique<QPrinter>();
    if (!PrinterName.empty()) printer->setPrinterName(Q(PrinterName));
    return new TPrintDialogWidget(std::move(printer));
}

void TPrintDialog::TakeValues(QDialog* dialog) {
    PrinterName = static_cast<QPrintDialog*>(dialog)->printer()->printerName().toStdString();
}

void TPrintDialog::Accept(const std::string& printerName) {
    if (!FDialog) return;
    PrinterName = printerName;
    EndDialog(true);
}

} // namespace UiKit
