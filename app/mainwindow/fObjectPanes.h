#pragma once
// The main window's panes of opened objects: the base of a pane that edits one model object (and is the object's
// editor for whoever opened it), the report pane (preview, pages, zoom, print, PDF) and the pane of a text
// document ("RTFdocument"), shown and edited as plain text.

#include "app/navtools/fBaseProblemReport.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/uPaneFactory.h"

#include <string>

namespace UiKit {
class TButton;
class TLabel;
class TPanel;
} // namespace UiKit

namespace BasePanes {

// A pane of one opened object, created by the pane factory under the object's class.
class TObjectPane : public BaseViews::TViPane, public BaseViews::IExpChildPane, public BaseViews::IEMObjectEditor {
    TN_CLASS(TObjectPane, BaseViews::TViPane, BaseViews::IExpChildPane, BaseViews::IEMObjectEditor)
    TN_FORWARD_IINTERFACE(BaseViews::TViPane)
public:
    explicit TObjectPane(Rtl::TComponent* owner = nullptr);
    // IBaseExpModelPane
    void EvaluateAccessRights() override {}
    void RefreshPane() override { TransferFromObject(); }
    void TransferFromObject() override {}
    void TransferToObject() override {}
    bool PaneCloseQuery() override { return true; }
    void PaneRemoteControllerChanged(Rtl::IInterface*, Rtl::IInterface*) override {}
    void PaneActivating() override {}
    // IExpChildPane
    Rtl::TObject* GetPaneObject() override { return this; }
    Rtl::Intf<BaseStore::IEMRoot> GetModelObject() override { return FModel; }
    void SetModelObject(BaseStore::IEMRoot* object) override;
    // The object the pane shows when it is no model object of the store (a report of the report tool).
    Rtl::Intf<Rtl::IInterface> GetShownObject() { return FShown; }
    virtual void SetShownObject(Rtl::IInterface* object);

protected:
    Rtl::Intf<BaseStore::IEMRoot> FModel;
    Rtl::Intf<Rtl::IInterface> FShown;
};

// A report: its preview over the report tool with paging, zoom, printing and the export to a PDF file.
class TReportPane : public TObjectPane {
    TN_CLASS(TReportPane, TObjectPane)
public:
    explicit TReportPane(Rtl::TComponent* owner = nullptr);
    ~TReportPane() override;
    void BeforeDestruction() override;
    void SetShownObject(Rtl::IInterface* object) override;
    Rtl::Intf<BaseViews::IEMReport> GetReport() { return FReport; }
    Rtl::Intf<BaseViews::IEMReportToolIntf> GetTool() { return FTool; }

    // What the tool bar's buttons do.
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void ZoomWholePage();
    void ZoomPageWidth();
    void Zoom100();
    void Print();
    // Asks for a file name (a save dialog) and exports; false when the user cancelled.
    bool ExportPdfAsked();
    // Exports the report to that PDF file through the report export service ("KORAL_RptExport").
    void ExportPdf(const std::string& fileName);
    int CurrentPage();
    int PageCount();
    std::string PageText();
    UiKit::TPanel* PreviewHost() const { return FHost; }
    UiKit::TButton* Button(const std::string& caption);

private:
    void PageChanged();
    UiKit::TPanel* FBar = nullptr;
    UiKit::TPanel* FHost = nullptr;
    UiKit::TLabel* FPageLabel = nullptr;
    std::vector<UiKit::TButton*> FButtons;
    Rtl::Intf<BaseViews::IEMReport> FReport;
    Rtl::Intf<BaseViews::IEMReportToolIntf> FTool;
};

class TPlainTextControl;

// A stored text document, shown and edited as plain text. A document that holds rich-text markup is shown as its
// plain text and is read-only, so that saving never loses its formatting. A form that hosts the pane as the editor
// of a document of its own (the problem report's notes) hands it the document with EditObject: then every change
// goes into the document at once, as such a form reads the document itself.
class TRTFDocumentPane : public TObjectPane, public BaseAppViews::IEMObjectEditorActions {
    TN_CLASS(TRTFDocumentPane, TObjectPane, BaseAppViews::IEMObjectEditorActions)
    TN_FORWARD_IINTERFACE(TObjectPane)
public:
    explicit TRTFDocumentPane(Rtl::TComponent* owner = nullptr);
    void TransferFromObject() override;
    void TransferToObject() override;
    // IEMObjectEditorActions: the document edited in place; shown afresh when its form is shown (the form may
    // have changed its text meanwhile).
    void EditObject(BaseStore::IEMRoot* object) override;
    void PrepareDisplay() override { TransferFromObject(); }
    bool EditsInPlace() const { return FInPlace; }
    bool IsModified() override;
    std::string Text();
    void SetText(const std::string& value);
    bool ReadOnly();
    // The plain text of rich-text markup (groups of control words dropped, paragraphs as line breaks).
    static std::string PlainTextOfRtf(const std::string& rtf);

private:
    TPlainTextControl* FEdit = nullptr;
    std::string FLoaded;
    bool FInPlace = false;
};

} // namespace BasePanes
