// The chart editor, print and export dialogs, their registration in the chart registry, and the chart menu's
// settings.

#include "ui/charts/uChartForms.h"
#include "ui/charts/uZDDesignedChart.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/chartkit/ChartExport.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace BaseViews {

namespace {

// Moves a chart's title, axis and scale settings into form controls and back, sends the chart to a
// printer or a file, and tells who counts as a developer and where the debug dump goes. A dialog
// is given its chart first and executed afterwards, because its buttons act on that chart. In the
// editor a button stores ModalResult and closes the form, which ends the event loop in
// ExecuteModal and lets Execute decide whether to apply the fields. A static object at the end
// registers the three form classes, so that they can be created by name.
TChartFormShownHook& ShownHook() {
    static TChartFormShownHook hook;
    return hook;
}

// The hook runs once the form is up, inside its modal loop.
void TellShown(UiKit::TForm* form) {
    // A zero timer defers the call until the event loop runs. The widget is the timer's context:
    // if it is destroyed first, Qt drops the call and the captured form pointer is never used. The
    // hook is tested when the timer fires, so one removed in the meantime is skipped.
    QTimer::singleShot(0, form->Widget(), [form] {
        if (ShownHook()) ShownHook()(form);
    });
}

// Creates a control with the parent as both owner and visual parent, in a row of fixed width and
// height. Buttons get their own bounds afterwards.
template <class T> T* Place(UiKit::TWinControl* parent, int top, const std::string& caption = {}) {
    T* c = Rtl::New<T>(parent);
    c->SetParent(parent);
    c->SetBounds(8, top, 280, 24);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
}

constexpr const char* SettingsKey = "\\Software\\Thermion\\Charts";

} // namespace

TChartFormShownHook SetChartFormShownHook(TChartFormShownHook hook) {
    // An empty hook turns the notification off; the returned one can be put back later.
    return std::exchange(ShownHook(), std::move(hook));
}

// Runs a nested event loop, so the call returns only after the form is closed or hidden. The
// result is passed by reference because button handlers write it while the loop runs; it is
// cleared first, so a form closed without a button yields 0 and not the result of an earlier run.
std::int32_t ExecuteModal(UiKit::TForm* form, std::int32_t& modalResult) {
    modalResult = 0;
    QWidget* w = form->Widget();
    w->setWindowModality(Qt::ApplicationModal);
    form->Show();
    while (!form->Closed() && w->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w->setWindowModality(Qt::NonModal);
    return modalResult;
}

// ---- TBaseChartEditor

TBaseChartEditor::TBaseChartEditor(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetCaption("Chart Preferences");
    SetClientSize(300, 500);
    int top = 8;
    // Hands out the current row and moves on by 28: the first calls give 8, 36 and 64. After the
    // 14 field rows top is 400, where both buttons are placed side by side.
    auto next = [&top] { return std::exchange(top, top + 28); };
    TitleFontEdit = Place<UiKit::TEdit>(this, next());
    TitleSizeSpin = Place<UiKit::TSpinEdit>(this, next());
    TitleBoldCheck = Place<UiKit::TCheckBox>(this, next(), "Title bold");
    TitleVisibleCheck = Place<UiKit::TCheckBox>(this, next(), "Title visible");
    AxisTitleSizeSpin = Place<UiKit::TSpinEdit>(this, next());
    AxisTitleVisibleCheck = Place<UiKit::TCheckBox>(this, next(), "Axis titles visible");
    AxisLabelSizeSpin = Place<UiKit::TSpinEdit>(this, next());
    AxisLabelVisibleCheck = Place<UiKit::TCheckBox>(this, next(), "Axis labels visible");
    for (TScaleFields* f : {&XScale, &YScale}) {
        f->Automatic = Place<UiKit::TCheckBox>(this, next(), f == &XScale ? "X automatic" : "Y automatic");
        f->Minimum = Place<UiKit::TEdit>(this, next());
        f->Maximum = Place<UiKit::TEdit>(this, next());
    }
    auto* ok = Place<UiKit::TButton>(this, top, "OK");
    ok->SetBounds(8, top, 80, 28);
    ok->OnClick = [this](Rtl::TObject*) { CloseWith(1); };
    auto* cancel = Place<UiKit::TButton>(this, top, "Cancel");
    cancel->SetBounds(96, top, 80, 28);
    cancel->OnClick = [this](Rtl::TObject*) { CloseWith(2); };
}

// The chart's own property is searched first and its container's is the fallback. Each interface
// is looked up separately, so the title may come from the chart while the scales come from the
// container.
Rtl::Intf<IAppProperty> TBaseChartEditor::Find(const Rtl::TGUID& iid) {
    if (!FChart) return nullptr;
    if (Rtl::Intf<IAppProperty> own = FChart->GetAppProperty())
        if (Rtl::Intf<IAppProperty> found = own->FindProperty("", iid)) return found;
    if (Rtl::Intf<IEMHasAppProperty> has = Rtl::Supports<IEMHasAppProperty>(FChart))
        if (Rtl::Intf<IAppProperty> container = has->GetContainerProperty())
            return container->FindProperty("", iid);
    return nullptr;
}

// Loads the controls from whichever preference groups are found. A group that is missing leaves
// its pointer null and its controls as they were, and Apply skips it by the same test. With a null
// chart Find returns null for every group.
void TBaseChartEditor::SetChart(Rtl::TObject* chart) {
    FChart = chart ? chart->GetInterface<IZDDesignedChart>() : nullptr;
    FTitle = Rtl::Supports<BaseModel::IChartTitleProperty>(Find(BaseModel::IChartTitleProperty::IID));
    FAxisTitle =
        Rtl::Supports<BaseModel::IChartAxisTitleProperty>(Find(BaseModel::IChartAxisTitleProperty::IID));
    FAxisLabel =
        Rtl::Supports<BaseModel::IChartAxisLabelProperty>(Find(BaseModel::IChartAxisLabelProperty::IID));
    FScales =
        Rtl::Supports<BaseModel::IChartAxisScaleProperty>(Find(BaseModel::IChartAxisScaleProperty::IID));
    if (FTitle) {
        TitleFontEdit->SetText(FTitle->GetFontName());
        TitleSizeSpin->SetValue(FTitle->GetSize());
        TitleBoldCheck->SetChecked(FTitle->GetBold());
        TitleVisibleCheck->SetChecked(FTitle->GetVisible());
    }
    if (FAxisTitle) {
        AxisTitleSizeSpin->SetValue(FAxisTitle->GetSize());
        AxisTitleVisibleCheck->SetChecked(FAxisTitle->GetVisible());
    }
    if (FAxisLabel) {
        AxisLabelSizeSpin->SetValue(FAxisLabel->GetSize());
        AxisLabelVisibleCheck->SetChecked(FAxisLabel->GetVisible());
    }
    if (FScales) {
        for (auto [fields, scale] :
             {std::pair{&XScale, FScales->GetX()}, std::pair{&YScale, FScales->GetY()}}) {
            // An axis can be absent even when the scales property exists; Apply makes the same
            // test before writing.
            if (!scale) continue;
            fields->Automatic->SetChecked(scale->GetAutoScale());
            fields->Minimum->SetText(Rtl::FloatToStr(scale->GetMinimum()));
            fields->Maximum->SetText(Rtl::FloatToStr(scale->GetMaximum()));
        }
    }
}

void TBaseChartEditor::DoShow() {
    UiKit::TForm::DoShow();
    TellShown(this);
}

void TBaseChartEditor::CloseWith(std::int32_t result) {
    ModalResult = result;
    Close();
}

// Returns true only after OK and a successful Apply. Cancel gives 2 and closing the window gives
// 0, and both leave the chart untouched. An exception from Apply reaches the caller after the form
// has already closed.
bool TBaseChartEditor::Execute() {
    if (!HasPreferences()) return false;
    ExecuteModal(this, ModalResult);
    if (ModalResult != 1) return false;
    Apply();
    return true;
}

void TBaseChartEditor::Apply() {
    // Every scale is checked before anything changes.
    struct TRange {
        double Lo = 0, Hi = 0;
    };
    // Holds the limits parsed in the first pass for the second one. An automatic axis keeps the
    // zeros here, which are never written to the chart.
    TRange ranges[2];
    const TScaleFields* fields[2] = {&XScale, &YScale};
    if (FScales)
        for (int i = 0; i < 2; ++i) {
            if (fields[i]->Automatic->Checked()) continue;
            // Unreadable text is refused as well as a wrong order. The negated comparison also
            // rejects equal limits and NaN: 5 and 5 fail because 5 < 5 is false.
            if (!Rtl::TryStrToFloat(fields[i]->Minimum->Text(), ranges[i].Lo) ||
                !Rtl::TryStrToFloat(fields[i]->Maximum->Text(), ranges[i].Hi) ||
                !(ranges[i].Lo < ranges[i].Hi))
                throw EZDChart("The scale needs a minimum below its maximum.", BaseRuntime::NelkoES_Warning);
        }
    if (FTitle) {
        FTitle->SetFontName(TitleFontEdit->Text());
        FTitle->SetSize(TitleSizeSpin->Value());
        FTitle->SetBold(TitleBoldCheck->Checked());
        FTitle->SetVisible(TitleVisibleCheck->Checked());
    }
    if (FAxisTitle) {
        FAxisTitle->SetSize(AxisTitleSizeSpin->Value());
        FAxisTitle->SetVisible(AxisTitleVisibleCheck->Checked());
    }
    if (FAxisLabel) {
        FAxisLabel->SetSize(AxisLabelSizeSpin->Value());
        FAxisLabel->SetVisible(AxisLabelVisibleCheck->Checked());
    }
    if (FScales) {
        Rtl::Intf<BaseModel::IChartAxisScale> scales[2] = {FScales->GetX(), FScales->GetY()};
        for (int i = 0; i < 2; ++i) {
            if (!scales[i]) continue;
            const bool automatic = fields[i]->Automatic->Checked();
            // Limits are written only for a fixed scale, and before automatic scaling is switched
            // off, so both are in place by then. For an automatic axis the typed limits are
            // ignored.
            if (!automatic) {
                scales[i]->SetMinimum(ranges[i].Lo);
                scales[i]->SetMaximum(ranges[i].Hi);
            }
            scales[i]->SetAutoScale(automatic);
        }
    }
    FModified = true;
    if (FChart) FChart->Refresh();
}

// ---- TChartFormPrintDlg

TChartFormPrintDlg::TChartFormPrintDlg(Rtl::TComponent* owner) : TChartForm(owner) {
    SetCaption("Print Chart");
    SetClientSize(300, 200);
    PrinterList = Rtl::New<UiKit::TListBox>(this);
    PrinterList->SetParent(this);
    PrinterList->SetBounds(8, 8, 284, 140);
    auto* print = Place<UiKit::TButton>(this, 160, "Print");
    print->SetBounds(8, 160, 80, 28);
    print->OnClick = [this](Rtl::TObject*) { Print(); };
    auto* cancel = Place<UiKit::TButton>(this, 160, "Cancel");
    cancel->SetBounds(96, 160, 80, 28);
    cancel->OnClick = [this](Rtl::TObject*) {
        ModalResult = 2;
        Close();
    };
}

void TChartFormPrintDlg::DoShow() {
    TChartForm::DoShow();
    TellShown(this);
}

// The printer list is read afresh on each run, and a PrinterName set beforehand is kept. With
// printers A and B and the name B, index 1 is selected; a name not in the list selects nothing
// (-1).
std::int32_t TChartFormPrintDlg::Execute() {
    const std::vector<std::string> printers = UiKit::Printers();
    PrinterList->SetItems(printers);
    if (PrinterName.empty() && !printers.empty()) PrinterName = printers.front();
    const auto at = std::find(printers.begin(), printers.end(), PrinterName);
    PrinterList->SetItemIndex(at == printers.end() ? -1 : int(at - printers.begin()));
    return TChartForm::Execute();
}

bool TChartFormPrintDlg::Print() {
    // The printer chosen in the list.
    const std::vector<std::string> items = PrinterList->Items();
    // Without a selection the index is -1 and PrinterName stays as it was, so a name set by the
    // caller still reaches PrintChart.
    if (const int index = PrinterList->ItemIndex(); index >= 0 && index < int(items.size()))
        PrinterName = items[std::size_t(index)];
    Rtl::Intf<IZDDesignedChart> chart = GetChart();
    ChartKit::TCustomChart* control = chart ? chart->GetChartObject() : nullptr;
    // Without a chart control PrintChart is not called and the result is 2, the same as for
    // Cancel. The dialog closes in either case.
    const bool printed = control && ChartKit::PrintChart(*control, PrinterName, OutputFile);
    ModalResult = printed ? 1 : 2;
    Close();
    return printed;
}

// ---- TChartFormExportDlg

TChartFormExportDlg::TChartFormExportDlg(Rtl::TComponent* owner) : TChartForm(owner) {
    SetCaption("Export Chart");
    SetClientSize(300, 120);
    auto* exportButton = Place<UiKit::TButton>(this, 80, "Export");
    exportButton->SetBounds(8, 80, 80, 28);
    exportButton->OnClick = [this](Rtl::TObject*) {
        auto save = Rtl::NewOwned<UiKit::TSaveDialog>(nullptr);
        save->Filter = "PNG image (*.png)|*.png|PDF document (*.pdf)|*.pdf|Series data (*.txt)|*.txt";
        // Filter indexes start at 1 and formats at 0, so efPDF (1) preselects filter 2. The filter
        // entries must therefore stay in the order of TChartExportFormat.
        save->FilterIndex = 1 + Format;
        save->Options = UiKit::TOpenOptions{UiKit::ofOverwritePrompt};
        // Cancelling the file choice leaves the export dialog open, with Format and FileName
        // unchanged.
        if (!save->Execute()) return;
        // The clamp keeps the cast within the enum: 0 becomes 1 and gives efPNG, while 3 gives
        // efText.
        Format = static_cast<TChartExportFormat>(std::clamp(save->FilterIndex, 1, 3) - 1);
        FileName = save->FileName;
        ExportChart();
    };
}

void TChartFormExportDlg::DoShow() {
    TChartForm::DoShow();
    TellShown(this);
}

std::int32_t TChartFormExportDlg::Execute() {
    return TChartForm::Execute();
}

// Format and FileName must be set before the call. On failure it raises before ModalResult and
// Close are reached, so the dialog is not closed by a failed export.
void TChartFormExportDlg::ExportChart() {
    Rtl::Intf<IZDDesignedChart> chart = GetChart();
    ChartKit::TCustomChart* control = chart ? chart->GetChartObject() : nullptr;
    if (!control) throw EZDChart("No chart to export.", BaseRuntime::NelkoES_Warning);
    bool written = false;
    switch (Format) {
    case efPNG:
        written = control->SaveToImage(FileName, ImageWidth, ImageHeight);
        break;
    case efPDF:
        written = ChartKit::SaveToPdf(*control, FileName, ImageWidth, ImageHeight);
        break;
    case efText: {
        std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
        out << ChartKit::SeriesDataText(*control);
        // Closing flushes the buffered text, so a write error that appears only then still sets
        // the stream's failure state tested on the next line.
        out.close();
        written = bool(out);
        break;
    }
    }
    if (!written)
        throw EZDChart("The chart could not be written to \"" + FileName + "\".",
                       BaseRuntime::NelkoES_Warning);
    ModalResult = 1;
    Close();
}

// ---- Settings of the chart menu

std::string uChartMenu::DeveloperAccount() {
    Settings::TSettingsStore store;
    // If the key cannot be opened the account is empty, which IsDeveloper treats as no developer.
    if (!store.OpenKeyReadOnly(SettingsKey)) return {};
    return store.ReadString("DeveloperAccount");
}

void uChartMenu::SetDeveloperAccount(const std::string& name) {
    Settings::TSettingsStore store;
    store.OpenKey(SettingsKey, true);
    store.WriteString("DeveloperAccount", name);
}

std::string uChartMenu::ProcessUserName() {
    // Looks up the effective user, which can differ from the one who logged in. The USER variable
    // is consulted only when the user database gives no name.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

bool uChartMenu::IsDeveloper() {
    const std::string account = DeveloperAccount();
    // The test for an empty account is needed because ProcessUserName can be empty too, and two
    // empty names would compare equal.
    return !account.empty() && Rtl::SameText(account, ProcessUserName());
}

std::string uChartMenu::DebugDumpFileName() {
    std::filesystem::path base;
    // An empty XDG_DATA_HOME counts as unset. With /data the result is
    // /data/Thermion7/DebugDump.txt; with only HOME=/home/u it is
    // /home/u/.local/share/Thermion7/DebugDump.txt. The folder is not created here; WriteDebugDump
    // does that.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char* home = std::getenv("HOME"))
        base = std::filesystem::path(home) / ".local" / "share";
    return (base / "Thermion7" / "DebugDump.txt").string();
}

// ---- Registration

namespace {
struct TChartFormsRegistrar {
    TChartFormsRegistrar() {
        // Registration with the kit lets CreateWithOwner find the class by name and construct it
        // with the chart as owner.
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TBaseChartEditor>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TChartFormPrintDlg>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TChartFormExportDlg>());
        Rtl::Intf<IChartRegistry> registry = ChartRegistry();
        // These names are lookup keys. The chart menu passes the print and export names to
        // RunChartForm as literals, so a change here must be made there too.
        registry->RegisterChartEditor("BaseChart", &TBaseChartEditor::StaticClass());
        registry->RegisterChartEditor("ChartFormPrintDlg", &TChartFormPrintDlg::StaticClass());
        registry->RegisterChartEditor("ChartFormExportDlg", &TChartFormExportDlg::StaticClass());
    }
    ~TChartFormsRegistrar() {
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TBaseChartEditor>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TChartFormPrintDlg>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TChartFormExportDlg>());
    }
};
// Nothing refers to this object; its constructor registers the classes during static
// initialisation and its destructor unregisters them from the kit at exit.
const TChartFormsRegistrar ChartFormsRegistrar;
} // namespace

} // namespace BaseViews
