#pragma once
// The problem-report form: the base that the problem-report service creates (file name, the list of what the
// report holds, the notes document in the editor pane that the pane factory makes for "RTFdocument") and the
// form of this package, which shows the list, the notes and the file name with OK and Cancel.

#include "persistence/uZDSystem.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/uPaneFactory.h"

#include <functional>
#include <string>

namespace UiKit {
class TButton;
}

namespace BaseAppViews {

// What the form asks of the notes editor pane besides its pane operations: edit an object, and get ready to be
// displayed when the form is shown.
struct IEMObjectEditorActions : Rtl::IInterface {
    TN_INTERFACE(IEMObjectEditorActions, "{6F2B8D14-3A9C-4E07-B5D1-8C4E2A7F0B63}");
    virtual void EditObject(BaseStore::IEMRoot* object) = 0;
    virtual void PrepareDisplay() = 0;
};

class TfrmBaseProblemReport : public UiKit::TForm {
    TN_CLASS(TfrmBaseProblemReport, UiKit::TForm)
public:
    enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
    explicit TfrmBaseProblemReport(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    ~TfrmBaseProblemReport() override;

    // Makes the information list, the notes document and the editor pane, and places the pane on the notes host.
    // EEMException 1096-1099 when a part is missing.
    virtual void Loaded();
    // The object made for the notes as the notes document; EEMException 1096 when it is no rich-text document.
    static Rtl::Intf<BaseStore::IEMRoot> AsNotesDocument(Rtl::IInterface* made);
    virtual std::string GetFilename() { return FFilename; }
    // The control that hosts the notes editor: every descendant gives its own (the base raises 1099).
    virtual UiKit::TWinControl* GetNotesHost();
    // The information list changed (a descendant shows it).
    virtual void handleInformationChanged(Rtl::TObject* sender) {}
    virtual void SetFilename(const std::string& value) { FFilename = value; }

    void FormShow();
    void SetInformation(const Rtl::TStrings* value);
    Rtl::TStringList* Information() { return FInformation; }
    Rtl::Intf<BaseStore::IEMRoot> NotesDocument() { return FNotes; }
    // The notes document's text (a rich-text document of the model).
    std::string NotesText();
    void SetNotesText(const std::string& text);
    BaseViews::IViPane* Editor() { return FEditorPane; }

    // Runs the form modally until OK or Cancel (or the window is closed: Cancel).
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void CloseWith(TModalResult result);

private:
    std::string FFilename;
    Rtl::TStringList* FInformation = nullptr;
    Rtl::Intf<BaseStore::IEMRoot> FNotes;
    BaseViews::IViPane* FEditorPane = nullptr;
    Rtl::Intf<Rtl::IInterface> FEditor;
    TModalResult FModalResult = mrNone;
};

// The package's problem-report form: the list of items at the top, the notes in the middle, the file name and
// the buttons at the bottom.
class TfrmProblemReport : public TfrmBaseProblemReport {
    TN_CLASS(TfrmProblemReport, TfrmBaseProblemReport)
public:
    explicit TfrmProblemReport(Rtl::TComponent* owner = nullptr);
    UiKit::TWinControl* GetNotesHost() override { return pnlNotes; }
    void handleInformationChanged(Rtl::TObject* sender) override;
    std::string GetFilename() override;
    void SetFilename(const std::string& value) override;

    UiKit::TListBox* lbInformation = nullptr;
    UiKit::TPanel* pnlNotes = nullptr;
    UiKit::TEdit* edFilename = nullptr;
    UiKit::TButton* btnOK = nullptr;
    UiKit::TButton* btnCancel = nullptr;
};

} // namespace BaseAppViews
