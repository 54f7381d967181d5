/*
 * Open and save dialogs that carry the last used folder from one run to the next, and a modal
 * input box put together from a form, a label, an edit and two buttons. Execute picks the starting
 * folder, runs the base dialog and keeps the confirmed file's folder in memory; the destructor is
 * what writes it to the INI file. CreateDialog is where the texts are replaced and, for saving,
 * where the file name field is tied to the chosen file type.
 */
#include "service/packs/cxcontrols/CXDialogs.h"

#include "service/packs/cxcontrols/CXButtons.h"
#include "service/packs/cxcontrols/CXMessages.h"

#include "platform/settings/SettingsStore.h"
#include "platform/ui/uikit/Canvas.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSettings>

#include <filesystem>

using namespace UiKit;

namespace CXControls {

std::string DialogIniFileName() {
    return Settings::Folder(Settings::TRootKey::CurrentUser) + "/" + Settings::ProgramName() + ".ini";
}

namespace {
QString DialogText(const std::string& s) { return QString::fromStdString(s); }

// QSettings splits at the slash: section A and key B become the entry B under [A].
QString IniKey(const std::string& section, const std::string& key) { return DialogText(section) + "/" + DialogText(key); }
} // namespace

// ---- TCXOpenDialog

TCXOpenDialog::TCXOpenDialog(Rtl::TComponent* owner) : TOpenDialog(owner) {
    Options = TOpenOptions{ofOverwritePrompt, ofFileMustExist};
    // The ident is the key the folder is stored under, so dialogs owned by different classes keep
    // separate folders.
    SaveLastPathIdent = owner ? std::string(owner->ClassName()) : std::string(ClassName());
}

TCXOpenDialog::~TCXOpenDialog() {
    // Nothing is written unless this object had a confirmed dialog, so a cancel leaves the stored
    // folder as it was.
    if (!SaveLastPath || FLastPath.empty()) return;
    const std::string file = DialogIniFileName();
    std::error_code ec;
    // Failures go into ec instead of being thrown, which matters inside a destructor.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    QSettings ini(DialogText(file), QSettings::IniFormat);
    ini.setValue(IniKey(std::string(ClassName()), SaveLastPathIdent), DialogText(FLastPath));
}

const Rtl::TPropertyTable& TCXOpenDialog::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using D = TCXOpenDialog;
        Rtl::TPropertyTableBuilder<D> b;
        // The ident gets no default, since its starting value depends on the owner.
        b.Property("Translate", &D::Translate)
            .Default(0)
            .Property("SaveLastPath", &D::SaveLastPath)
            .Default(1)
            .Property("SaveLastPathIdent", &D::SaveLastPathIdent);
        return b.Build();
    }();
    return table;
}

QFileDialog* TCXOpenDialog::FileDialog() const { return qobject_cast<QFileDialog*>(FDialog); }

bool TCXOpenDialog::Execute() {
    if (Translate && Title.empty()) Title = TranslatedTitle();
    if (SaveLastPath) {
        // A folder confirmed through this object wins; the INI file is read only until there is
        // one.
        if (!FLastPath.empty()) {
            InitialDir = FLastPath;
        } else {
            QSettings ini(DialogText(DialogIniFileName()), QSettings::IniFormat);
            // With no stored entry, the InitialDir already set comes back unchanged.
            InitialDir = ini.value(IniKey(std::string(ClassName()), SaveLastPathIdent), DialogText(InitialDir))
                             .toString()
                             .toStdString();
        }
    }
    const bool confirmed = TOpenDialog::Execute();
    // A confirmed /data/in/a.txt leaves /data/in; a cancel keeps the previous folder.
    if (confirmed && SaveLastPath && !FileName.empty())
        FLastPath = std::filesystem::path(FileName).parent_path().string();
    return confirmed;
}

QDialog* TCXOpenDialog::CreateDialog() {
    QDialog* dialog = TOpenDialog::CreateDialog();
    // The cast is unchecked, so the base class must supply a QFileDialog. The virtual call picks
    // the wording for opening or saving.
    if (Translate) TranslateTexts(static_cast<QFileDialog*>(dialog));
    return dialog;
}

// The toolkit's dialog has neither a help button nor a read-only box: their texts have no place.
void TCXOpenDialog::TranslateTexts(QFileDialog* d) {
    d->setLabelText(QFileDialog::Accept, "&Open");
    d->setLabelText(QFileDialog::Reject, "Cancel");
    d->setLabelText(QFileDialog::FileType, "Files of &type:");
    d->setLabelText(QFileDialog::FileName, "File &name:");
    d->setLabelText(QFileDialog::LookIn, "Look &in:");
}

// ---- TCXSaveDialog

TCXSaveDialog::TCXSaveDialog(Rtl::TComponent* owner) : TCXOpenDialog(owner) {
    // Replaces the base class's set: a file to be saved need not exist yet.
    Options = TOpenOptions{ofOverwritePrompt};
    // With an owner, the owner's class name stored by the base constructor stays.
    if (!owner) SaveLastPathIdent = std::string(ClassName());
}

void TCXSaveDialog::TranslateTexts(QFileDialog* d) {
    d->setLabelText(QFileDialog::Accept, "&Save");
    d->setLabelText(QFileDialog::Reject, "Cancel");
    d->setLabelText(QFileDialog::FileType, "Save as &type:");
    d->setLabelText(QFileDialog::FileName, "File &name:");
    d->setLabelText(QFileDialog::LookIn, "Save &in:");
}

QDialog* TCXSaveDialog::CreateDialog() {
    auto* dialog = static_cast<QFileDialog*>(TCXOpenDialog::CreateDialog());
    // The dialog is the context object, so the connection ends with it; this object must live as
    // long as the dialog can send the signal.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [this, dialog](const QString& filter) {
        if (OnTypeChange) {
            OnTypeChange(this);
            return;
        }
        // indexOf counts from 0 and gives -1 for an unknown filter. Adding one makes the second
        // filter 2 and an unknown one 0, which DoTypeChange turns away.
        DoTypeChange(static_cast<int>(dialog->nameFilters().indexOf(filter)) + 1);
    });
    // The toolkit puts a filter's own suffix, "*" too, onto the name before the handlers run: the last name
    // without a wildcard is kept so that a wildcard type can leave the name as it was.
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
        QObject::connect(edit, &QLineEdit::textChanged, dialog, [this](const QString& text) {
            if (!text.contains('*')) FNameBefore = text.toStdString();
        });
    // Drops the name left over from an earlier showing.
    FNameBefore.clear();
    return dialog;
}

void TCXSaveDialog::DoTypeChange(int filterIndex) {
    const auto pairs = FilterPairs();
    if (filterIndex < 1 || filterIndex > static_cast<int>(pairs.size())) return;
    const std::string pattern = pairs[static_cast<std::size_t>(filterIndex - 1)].second;
    // "*.txt" gives ".txt"; "*.*" gives ".*", which the wildcard test below catches.
    const std::string ext = std::filesystem::path(pattern).extension().string();
    QFileDialog* dialog = FileDialog();
    auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!edit) return;
    if (ext.find('*') != std::string::npos) {
        // The name is put back only when the toolkit has left a "*" in the field; a name the user
        // typed is not touched.
        if (edit->text().contains('*') && !FNameBefore.empty()) edit->setText(DialogText(FNameBefore));
        return;
    }
    // A typed folder is dropped: with the type "*.txt", /tmp/a.doc becomes a.doc and then a.txt.
    std::filesystem::path name = std::filesystem::path(edit->text().toStdString()).filename();
    if (name.empty()) return;
    name.replace_extension(ext);
    // This fires textChanged, so FNameBefore follows the new name as well.
    edit->setText(DialogText(name.string()));
}

// ---- CXInputQuery

bool CXInputQuery(const std::string& caption, const std::string& prompt, std::string& value, int maxLength,
                  int helpContext) {
    // The font outlives the form whose texts use it.
    struct TFontHolder {
        // Locals are destroyed in reverse order, so the holder has to be declared before the form.
        TFont* Font = Rtl::New<TFont>();
        ~TFontHolder() { Font->Free(); }
    } holder;
    TFont* font = holder.Font;
    TCXModalForm form;
    // Dialog units of the form's font: a quarter of the average letter width, an eighth of the letter height.
    int avgX, avgY;
    {
        // One pixel is enough: the canvas needs a painter to measure with, and nothing is shown.
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        TCanvas c;
        c.Begin(&painter);
        c.Font().Assign(font);
        std::string letters;
        for (char ch = 'A'; ch <= 'Z'; ++ch) letters += ch;
        for (char ch = 'a'; ch <= 'z'; ++ch) letters += ch;
        avgX = c.TextWidth(letters) / 52;
        avgY = c.TextHeight(letters);
        c.End();
    }
    // Multiplying before dividing keeps the precision. With avgX 6, dx(164) is 984 / 4 = 246; with
    // avgY 13, dy(14) is 182 / 8 = 22.
    const auto dx = [avgX](int v) { return v * avgX / 4; };
    const auto dy = [avgY](int v) { return v * avgY / 8; };
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (helpContext > 0) flags |= Qt::WindowContextHelpButtonHint;
    form.Widget()->setWindowFlags(flags);
    form.SetCaption(caption);
    form.Widget()->setWindowTitle(DialogText(caption));
    if (helpContext > 0) form.HelpContext = helpContext;

    auto* label = Rtl::New<TCXStaticText>(&form);
    label->SetName("Prompt");
    label->TextFont = font;
    label->SetCaption(prompt);
    label->SetParent(&form);
    int labelHeight;
    {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        TCanvas c;
        c.Begin(&painter);
        c.Font().Assign(font);
        // Only the width is given; DT_CALCRECT measures the wrapped prompt without drawing it, and
        // the height found moves everything below the label.
        TEdges r{0, 0, dx(164), 0};
        labelHeight = c.DrawText(prompt, r, DT_CALCRECT | DT_WORDBREAK);
        c.End();
    }
    label->SetBounds(dx(8), dy(8), dx(164), labelHeight);
    auto* edit = Rtl::New<TEdit>(&form);
    edit->SetName("Edit");
    edit->SetParent(&form);
    const int editTop = label->Top() + labelHeight + 5;
    edit->SetBounds(dx(8), editTop, dx(164), 21);
    auto* line = qobject_cast<QLineEdit*>(edit->Widget());
    // A maxLength of 0 or less leaves the field's own limit in place.
    if (line && maxLength > 0) line->setMaxLength(maxLength);
    edit->SetText(value);
    edit->SelectAll();
    const int buttonTop = edit->Top() + edit->Height() + 15;
    auto* ok = Rtl::New<TCXButton>(&form);
    ok->SetName("OK");
    ok->SetParent(&form);
    ok->SetKind(abOK);
    ok->SetDefault(true);
    // In dialog units OK spans 38 to 88 and Cancel 92 to 142, which leaves 38 on either side of
    // the 180 wide form.
    ok->SetBounds(dx(38), buttonTop, dx(50), dy(14));
    auto* cancel = Rtl::New<TCXButton>(&form);
    cancel->SetName("Cancel");
    cancel->SetParent(&form);
    cancel->SetKind(abCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(dx(92), buttonTop, dx(50), dy(14));
    form.SetClientSize(dx(180), buttonTop + dy(14) + 13);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // On a screen 1920 wide, a form 300 wide starts at 960 - 150 = 810.
        form.SetBounds(g.width() / 2 - form.Width() / 2, g.height() / 2 - form.Height() / 2, form.Width(),
                       form.Height());
    }
    form.SetActiveControl(edit);
    const bool confirmed = form.ShowModal() == mrOk;
    // The caller's value changes only on OK; the text is read while the form and its edit still
    // exist.
    if (confirmed) value = edit->Text();
    return confirmed;
}

} // namespace CXControls
