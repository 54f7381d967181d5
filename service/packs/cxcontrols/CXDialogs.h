#pragma once
// Unit CXDialogs: open and save dialogs that remember the last folder per dialog and can show their texts from the
// pack's own words, and a one-line input box. The folders are kept in an INI file named like the program in the
// settings store's folder ($XDG_CONFIG_HOME/<program>/<program>.ini): the program's own folder is not writable.

#include "platform/ui/uikit/Dialogs.h"

#include <string>

class QFileDialog;

namespace CXControls {

// The INI file of the dialogs.
std::string DialogIniFileName();

class TCXOpenDialog : public UiKit::TOpenDialog {
    TN_CLASS(TCXOpenDialog, UiKit::TOpenDialog)
public:
    explicit TCXOpenDialog(Rtl::TComponent* owner = nullptr);
    ~TCXOpenDialog() override;
    // "Translate" (false), "SaveLastPath" (true), "SaveLastPathIdent".
    static const Rtl::TPropertyTable& PublishedProperties();
    bool Execute() override;
    bool Translate = false;
    bool SaveLastPath = true;
    std::string SaveLastPathIdent;
    const std::string& LastPath() const { return FLastPath; }
    // The file dialog on show, or null.
    QFileDialog* FileDialog() const;

protected:
    QDialog* CreateDialog() override;
    virtual const char* TranslatedTitle() const { return "Open"; }
    virtual void TranslateTexts(QFileDialog* dialog);

private:
    std::string FLastPath;
};

class TCXSaveDialog : public TCXOpenDialog {
    TN_CLASS(TCXSaveDialog, TCXOpenDialog)
public:
    explicit TCXSaveDialog(Rtl::TComponent* owner = nullptr);
    // The chosen type's extension goes onto the name in the file name field (not for a pattern with "*"),
    // unless OnTypeChange is set.
    void DoTypeChange(int filterIndex);
    UiKit::TNotifyEvent OnTypeChange;

protected:
    bool ForSaving() const override { return true; }
    QDialog* CreateDialog() override;
    const char* TranslatedTitle() const override { return "Save As"; }
    void TranslateTexts(QFileDialog* dialog) override;

private:
    std::string FNameBefore;
};

// A one-line input box: true, with the text in value, when OK was pressed.
bool CXInputQuery(const std::string& caption, const std::string& prompt, std::string& value, int maxLength,
                  int helpContext);

} // namespace CXControls
