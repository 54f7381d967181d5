#include "app/mainwindow/fObjectPanes.h"

#include "foundation/framework/services/intService.h"
#include "model/impDUDuvModel.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/reports/intReportExport.h"
#include "ui/shell/uZDDialogs.h"

#include <QPlainTextEdit>

#include <cctype>

namespace BasePanes {

using Rtl::Intf;

// ---- TObjectPane

TObjectPane::TObjectPane(Rtl::TComponent* owner) : BaseViews::TViPane(owner) {}

void TObjectPane::SetModelObject(BaseStore::IEMRoot* object) {
    FModel = object;
    if (object) SetShownObject(object);
}

void TObjectPane::SetShownObject(Rtl::IInterface* object) {
    FShown = object;
    TransferFromObject();
}

// ---- TReportPane

TReportPane::TReportPane(Rtl::TComponent* owner) : TObjectPane(owner) {
    FBar = Rtl::New<UiKit::TPanel>(this);
    FBar->SetParent(this);
    FBar->SetHeight(32);
    FBar->SetAlign(UiKit::alTop);
    const std::pair<const char*, void (TReportPane::*)()> buttons[] = {
        {"First", &TReportPane::FirstPage},         {"Prior", &TReportPane::PriorPage},
        {"Next", &TReportPane::NextPage},           {"Last", &TReportPane::LastPage},
        {"Whole Page", &TReportPane::ZoomWholePage}, {"Page Width", &TReportPane::ZoomPageWidth},
        {"100 %", &TReportPane::Zoom100},           {"Print", &TReportPane::Print}};
    for (const auto& [caption, action] : buttons) {
        auto* b = Rtl::New<UiKit::TButton>(this);
        b->SetParent(FBar);
        b->SetCaption(caption);
        b->SetWidth(76);
        b->SetLeft(static_cast<int>(FButtons.size()) * 76); // left-aligned in the order they were added
        b->SetAlign(UiKit::alLeft);
        b->OnClick = [this, action = action](Rtl::TObject*) { (this->*action)(); };
        FButtons.push_back(b);
    }
    auto* pdf = Rtl::New<UiKit::TButton>(this);
    pdf->SetParent(FBar);
    pdf->SetCaption("PDF...");
    pdf->SetWidth(76);
    pdf->SetLeft(static_cast<int>(FButtons.size()) * 76);
    pdf->SetAlign(UiKit::alLeft);
    pdf->OnClick = [this](Rtl::TObject*) { ExportPdfAsked(); };
    FButtons.push_back(pdf);
    FPageLabel = Rtl::New<UiKit::TLabel>(this);
    FPageLabel->SetParent(FBar);
    FPageLabel->SetAlign(UiKit::alClient);
    FHost = Rtl::New<UiKit::TPanel>(this);
    FHost->SetParent(this);
    FHost->SetAlign(UiKit::alClient);
}

TReportPane::~TReportPane() = default;

void TReportPane::BeforeDestruction() {
    // The viewer lives in this pane: the tool lets go of it before the pane's controls go.
    if (FTool) FTool->FreePreview();
    FTool = nullptr;
    FReport = nullptr;
    TObjectPane::BeforeDestruction();
}

void TReportPane::SetShownObject(Rtl::IInterface* object) {
    if (FTool) FTool->FreePreview();
    FShown = object;
    FReport = Rtl::Supports<BaseViews::IEMReport>(Intf<Rtl::IInterface>(object));
    Intf<BaseViews::IEMReportImpl> impl = Rtl::Supports<BaseViews::IEMReportImpl>(Intf<Rtl::IInterface>(object));
    FTool = impl ? impl->GetToolIntf() : nullptr;
    if (!FTool) {
        FPageLabel->SetCaption(FReport ? "The report has no report tool." : "");
        return;
    }
    SetTitle(FTool->GetObjectName().empty() ? std::string("Report") : FTool->GetObjectName() + " Report");
    FTool->SetupPreview(FHost, [this](Rtl::TObject*) { PageChanged(); });
    FTool->GenerateReport();
    PageChanged();
}

void TReportPane::PageChanged() { FPageLabel->SetCaption(PageText()); }

std::string TReportPane::PageText() {
    if (!FTool) return {};
    return "  Page " + std::to_string(FTool->GetCurrentPage()) + " of " + std::to_string(FTool->GetPageCount());
}

int TReportPane::CurrentPage() { return FTool ? FTool->GetCurrentPage() : 0; }
int TReportPane::PageCount() { return FTool ? FTool->GetPageCount() : 0; }

void TReportPane::FirstPage() {
    if (FTool) FTool->FirstPage();
    PageChanged();
}
void TReportPane::PriorPage() {
    if (FTool) FTool->PreviousPage();
    PageChanged();
}
void TReportPane::NextPage() {
    if (FTool) FTool->NextPage();
    PageChanged();
}
void TReportPane::LastPage() {
    if (FTool) FTool->LastPage();
    PageChanged();
}
void TReportPane::ZoomWholePage() {
    if (FTool) FTool->Zoom(BaseViews::ztFitPage);
}
void TReportPane::ZoomPageWidth() {
    if (FTool) FTool->Zoom(BaseViews::ztFitWidth);
}
void TReportPane::Zoom100() {
    if (FTool) FTool->Zoom(100);
}
void TReportPane::Print() {
    if (FTool) FTool->Print();
}

UiKit::TButton* TReportPane::Button(const std::string& caption) {
    for (UiKit::TButton* b : FButtons)
        if (b->Caption() == caption) return b;
    return nullptr;
}

void TReportPane::ExportPdf(const std::string& fileName) {
    if (!FReport) return;
    Intf<BaseRuntime::IServiceManager> manager =
        BaseRuntime::NelkoInstalled() ? BaseRuntime::Nelko()->GetServiceManager() : nullptr;
    Intf<BaseViews::IReportExportSvc> exporter =
        manager ? Rtl::Supports<BaseViews::IReportExportSvc>(manager->GetService(BaseViews::IReportExportSvc::IID))
                : nullptr;
    if (!exporter)
        throw BaseViews::EReportException("The report export service is not available.", 0,
                                          BaseRuntime::NelkoES_Warning);
    exporter->ExportReport(FReport.get(), fileName, "PDF");
}

bool TReportPane::ExportPdfAsked() {
    if (!FReport) return false;
    Rtl::TOwned<BaseViews::TZDSaveDialog> dialog(Rtl::New<BaseViews::TZDSaveDialog>(nullptr));
    dialog->Title = "Export Report";
    dialog->Filter = "PDF files (*.pdf)|*.pdf";
    dialog->DefaultExt = "pdf";
    dialog->Options.Include(UiKit::ofOverwritePrompt);
    if (!dialog->Execute()) return false;
    std::string file = dialog->FileName;
    if (file.size() < 4 || !Rtl::SameText(file.substr(file.size() - 4), ".pdf")) file += ".pdf";
    ExportPdf(file);
    return true;
}

// ---- The plain-text control

class TPlainTextControl : public UiKit::TControl {
    TN_CLASS(TPlainTextControl, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    QPlainTextEdit* Edit() { return static_cast<QPlainTextEdit*>(Widget()); }

protected:
    QWidget* CreateWidget() override { return new QPlainTextEdit; }
};

// ---- TRTFDocumentPane

TRTFDocumentPane::TRTFDocumentPane(Rtl::TComponent* owner) : TObjectPane(owner) {
    FEdit = Rtl::New<TPlainTextControl>(this);
    FEdit->SetParent(this);
    FEdit->SetAlign(UiKit::alClient);
    QObject::connect(FEdit->Edit(), &QPlainTextEdit::textChanged, FEdit->Edit(), [this] {
        if (FInPlace) TransferToObject();
    });
}

void TRTFDocumentPane::EditObject(BaseStore::IEMRoot* object) {
    FInPlace = object != nullptr;
    SetModelObject(object);
}

namespace {
BaseModel::TRTFdocument* DocumentOf(BaseStore::IEMRoot* root) {
    return root ? dynamic_cast<BaseModel::TRTFdocument*>(root->GetObject()) : nullptr;
}
bool IsRtf(const std::string& text) { return text.rfind("{\\rtf", 0) == 0; }
} // namespace

void TRTFDocumentPane::TransferFromObject() {
    BaseModel::TRTFdocument* doc = DocumentOf(FModel.get());
    const std::string text = doc ? doc->GetText() : std::string();
    FLoaded = IsRtf(text) ? PlainTextOfRtf(text) : text;
    FEdit->Edit()->setPlainText(QString::fromStdString(FLoaded));
    FEdit->Edit()->setReadOnly(!doc || IsRtf(text));
    if (Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(FModel)) SetTitle(named->GetName());
}

void TRTFDocumentPane::TransferToObject() {
    BaseModel::TRTFdocument* doc = DocumentOf(FModel.get());
    if (!doc || ReadOnly() || !IsModified()) return;
    doc->SetText(Text());
    FLoaded = Text();
}

bool TRTFDocumentPane::IsModified() { return Text() != FLoaded; }
std::string TRTFDocumentPane::Text() { return FEdit->Edit()->toPlainText().toStdString(); }
void TRTFDocumentPane::SetText(const std::string& value) { FEdit->Edit()->setPlainText(QString::fromStdString(value)); }
bool TRTFDocumentPane::ReadOnly() { return FEdit->Edit()->isReadOnly(); }

std::string TRTFDocumentPane::PlainTextOfRtf(const std::string& rtf) {
    std::string out;
    int depth = 0;
    std::vector<int> skipAt; // depths of groups whose text is not shown (font tables, colour tables, pictures)
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        const bool skipping = !skipAt.empty();
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (!skipAt.empty() && skipAt.back() == depth) skipAt.pop_back();
            --depth;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < rtf.size() && (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}')) {
                if (!skipping) out += rtf[i + 1];
                ++i;
                continue;
            }
            std::string word;
            std::size_t j = i + 1;
            if (j < rtf.size() && rtf[j] == '*') {
                skipAt.push_back(depth);
                i = j;
                continue;
            }
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) word += rtf[j++];
            while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
            if (j < rtf.size() && rtf[j] == ' ') ++j;
            i = j - 1;
            if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict")
                skipAt.push_back(depth);
            else if (!skipping && (word == "par" || word == "line"))
                out += '\n';
            else if (!skipping && word == "tab")
                out += '\t';
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        if (!skipping) out += c;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

} // namespace BasePanes
