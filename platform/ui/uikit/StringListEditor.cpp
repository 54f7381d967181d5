/*
 * Lets the user edit a list of lines as plain text in a dialog, and registers the property grid
 * editors that show text and string lists. While a dialog is open its memo is the working copy,
 * and Text and SetText go to it; otherwise they use FText, which fills the memo when the dialog is
 * built and takes its contents back in TakeValues. Inside the editor lines are parted by line
 * feeds alone: carriage returns are stripped on the way in and written back when saving to a file.
 * The "TStrings" editor ties this together by copying the list in, running the dialog and storing
 * the text only if it was accepted.
 */
#include "platform/ui/uikit/StringListEditor.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/PropertyGrid.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

namespace UiKit {

namespace {
// The memo is looked up by the object name CreateDialog gives it, so the two names must match.
// Null means there is no dialog, and callers then fall back to FText.
QPlainTextEdit* Memo(QDialog* d) { return d ? d->findChild<QPlainTextEdit*>("memo") : nullptr; }
// A closing line feed ends the last line and does not start another: "a\nb\n" counts 1 + 2 - 1 =
// 2, the same as "a\nb", and a lone "\n" is one line.
int LineCount(const std::string& text) {
    if (text.empty()) return 0;
    int n = 1;
    for (char c : text) n += c == '\n';
    if (text.back() == '\n') --n;
    return n;
}
} // namespace

TStringListEditDialog::TStringListEditDialog(Rtl::TComponent* owner) : TCommonDialog(owner) {
    Title = "Wide String List Editor";
}

std::string TStringListEditDialog::Text() const {
    if (QPlainTextEdit* m = Memo(FDialog)) return m->toPlainText().toStdString();
    return FText;
}

void TStringListEditDialog::SetText(const std::string& text) {
    // While the dialog is open the memo holds the lines; they are taken over only on OK.
    if (QPlainTextEdit* m = Memo(FDialog))
        m->setPlainText(QString::fromStdString(text));
    else
        FText = text;
}

std::string TStringListEditDialog::CounterText(int lines) {
    return std::to_string(lines) + " " + (lines == 1 ? "line" : "lines");
}

std::string TStringListEditDialog::CounterText() const { return CounterText(LineCount(Text())); }

void TStringListEditDialog::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw Rtl::EFOpenError("Cannot open file \"" + fileName + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::string out;
    // A carriage return is dropped wherever it stands, so "a\r\nb" becomes "a\nb".
    for (char c : s)
        if (c != '\r') out += c;
    SetText(out);
}

void TStringListEditDialog::SaveToFile(const std::string& fileName) const {
    std::ofstream out(fileName, std::ios::binary);
    if (!out) throw Rtl::EFCreateError("Cannot create file \"" + fileName + "\"");
    std::string text = Text();
    // The last line gets its line end too, while an empty text gives an empty file instead of one
    // blank line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (char c : text) {
        if (c == '\n') out << '\r';
        out << c;
    }
}

void TStringListEditDialog::PressEscape() {
    if (!FDialog) return;
    // sendEvent returns only after the event has been handled, so it can live on the stack.
    // QDialog answers Escape by rejecting.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(FDialog, &press);
}

QDialog* TStringListEditDialog::CreateDialog() {
    auto* d = new QDialog;
    d->setWindowTitle(QString::fromStdString(Title));
    d->resize(420, 300);
    auto* layout = new QVBoxLayout(d);
    auto* counter = new QLabel(d);
    auto* memo = new QPlainTextEdit(d);
    memo->setObjectName("memo");
    memo->setPlainText(QString::fromStdString(FText));
    layout->addWidget(counter);
    layout->addWidget(memo);
    auto update = [this, counter] { counter->setText(QString::fromStdString(CounterText())); };
    QObject::connect(memo, &QPlainTextEdit::textChanged, counter, update);
    auto* row = new QHBoxLayout;
    auto* load = new QPushButton("&Load...", d);
    auto* save = new QPushButton("&Save...", d);
    auto* ok = new QPushButton("OK", d);
    auto* cancel = new QPushButton("Cancel", d);
    ok->setDefault(true);
    row->addWidget(load);
    row->addWidget(save);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(load, &QPushButton::clicked, d, [this, d] {
        const QString name = QFileDialog::getOpenFileName(d, "Load", {}, "Text files (*.txt);;All files (*)");
        if (!name.isEmpty()) {
            try {
                LoadFromFile(name.toStdString());
            } catch (const std::exception&) {
                // The memo keeps its lines.
            }
        }
    });
    QObject::connect(save, &QPushButton::clicked, d, [this, d] {
        const QString name = QFileDialog::getSaveFileName(d, "Save", {}, "Text files (*.txt);;All files (*)");
        if (!name.isEmpty()) {
            try {
                SaveToFile(name.toStdString());
            } catch (const std::exception&) {
                // Nothing was written.
            }
        }
    });
    // Text() finds the memo through FDialog, so it must be set for the counter to follow typing.
    // The memo was filled before its signal was connected, hence the first count by hand.
    FDialog = d;
    update();
    return d;
}

void TStringListEditDialog::TakeValues(QDialog* dialog) {
    if (QPlainTextEdit* m = Memo(dialog)) FText = m->toPlainText().toStdString();
}

void RegisterStringPropertyEditors() {
    TPropertyGridEditor text;
    text.GetText = [](Rtl::TObject* o, const Rtl::TPropInfo& p) { return Rtl::GetStrProp(o, &p); };
    text.SetText = [](Rtl::TObject* o, const Rtl::TPropInfo& p, const std::string& v) { Rtl::SetStrProp(o, &p, v); };
    RegisterPropertyGridEditor("string", text);
    RegisterPropertyGridEditor("WideString", text);

    TPropertyGridEditor list;
    list.GetText = [](Rtl::TObject*, const Rtl::TPropInfo&) { return std::string("(TStrings)"); };
    list.Edit = [](Rtl::TObject* o, const Rtl::TPropInfo& p) {
        // A null object or one that is not a string list ends the edit with false, before a dialog
        // is made.
        auto* strings = dynamic_cast<Rtl::TStrings*>(Rtl::GetObjectProp(o, &p));
        if (!strings) return false;
        TStringListEditDialog dialog;
        std::string text = strings->Text();
        std::string lf;
        for (char c : text)
            if (c != '\r') lf += c;
        dialog.SetText(lf);
        if (!dialog.Execute()) return false;
        strings->SetText(dialog.Text());
        return true;
    };
    RegisterPropertyGridEditor("TStrings", list);
}

} // namespace UiKit
