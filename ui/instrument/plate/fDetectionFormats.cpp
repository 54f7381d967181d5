/*
 * The dialog edits a copy: LoadFormat reads the format's channels into FRows, the grid shows and
 * changes those rows through TRowData, and DoApplyChanges writes them back. Execute hands over the
 * format and the read-only flag before the dialog is shown, because DoShow leads to FormShow,
 * which reads both. The radio group holds the chosen mode, and rgModeClick turns it into the
 * visibility of the time column. Grid edits pass through IsReadOnly and then through the toggle
 * handlers, which keep the default channel in step with the active flags.
 */
#include "ui/instrument/plate/fDetectionFormats.h"

#include "foundation/framework/services/intService.h"
#include "persistence/uZDSystem.h"
#include "platform/rtl/Owned.h"
#include "ui/instrument/fEMDetectionFormatEditor.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QString>

#include <cmath>

namespace VKTPanes {

namespace Dev = VKTModel::intVKTDevice;
namespace Plate = VKTModel::intVKTExpModel;

namespace {

std::string SecondsText(double value) {
    return QString::number(value, 'g', 10).toStdString();
}

// Gives null when the runtime is not installed, has no service manager, or the service is absent
// or lacks the interface, so callers test the result before using it.
Rtl::Intf<Plate::IVKTExpModelExtension> FamilyExtension() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Rtl::Intf<BaseRuntime::IServiceManager> services = BaseRuntime::Nelko()->GetServiceManager();
    Rtl::Intf<BaseRuntime::IService> service =
        services ? services->GetService(Plate::IVKTExpModelExtension::IID) : nullptr;
    return service ? Rtl::Supports<Plate::IVKTExpModelExtension>(service) : nullptr;
}

} // namespace

// The rows of the channel grid, edited through the grid.
class TfrmDetectionFormats::TRowData final : public UiKit::ITreeListData {
public:
    // Keeps a plain pointer to the dialog and no rows of its own; each call looks at FRows afresh,
    // so a change there needs only a Refresh to show.
    explicit TRowData(TfrmDetectionFormats* dialog) : FDialog(dialog) {}
    virtual ~TRowData() = default;
    int RowCount() override { return static_cast<int>(FDialog->FRows.size()); }
    // A row out of range or an unknown column gives an empty text. The flags use the same "True"
    // and "False" as the pick lists and SetCellText, so the three must change together.
    std::string CellText(int row, int column) override {
        if (row < 0 || row >= RowCount()) return {};
        const TRow& r = FDialog->FRows[static_cast<std::size_t>(row)];
        switch (column) {
        case colActive:
            return r.Active ? "True" : "False";
        case colFilterCombo:
            return r.FilterCombo;
        case colDefChannel:
            return r.DefChannel ? "True" : "False";
        case colIntegrationTime:
            return SecondsText(r.IntegrationTime);
        case colFactor:
            return SecondsText(r.Factor);
        default:
            return {};
        }
    }
    // Returns false when the cell is refused or the text is no number, and the stored value then
    // stays as it was. The read-only rule is tested here as well as in OnEditing, so a write that
    // does not come through the editor obeys it too.
    bool SetCellText(int row, int column, const std::string& text) override {
        if (row < 0 || row >= RowCount() || FDialog->IsReadOnly(row, column)) return false;
        TRow& r = FDialog->FRows[static_cast<std::size_t>(row)];
        // The toggle handlers take their row from the grid's focus, so the focus must move to the
        // edited row before they run.
        FDialog->dxtlFilterCombos->SetFocusedRow(row);
        bool ok = true;
        switch (column) {
        case colActive:
            // The handler runs only on a real change, and after the flag has its new value, which
            // it relies on. A text other than "True" counts as false.
            if ((text == "True") != r.Active) {
                r.Active = text == "True";
                FDialog->dclActiveToggleClick();
            }
            break;
        case colDefChannel:
            if ((text == "True") != r.DefChannel) {
                r.DefChannel = text == "True";
                FDialog->dclDefChannelToggleClick();
            }
            break;
        case colIntegrationTime:
        case colFactor: {
            // Parsed into a local first, so a failed conversion leaves the row untouched.
            const double value = QString::fromStdString(text).toDouble(&ok);
            if (!ok) return false;
            (column == colFactor ? r.Factor : r.IntegrationTime) = value;
            break;
        }
        default:
            return false;
        }
        // The whole grid is redrawn because a toggle can also move the default flag in another
        // row.
        FDialog->dxtlFilterCombos->Refresh();
        return true;
    }

private:
    TfrmDetectionFormats* FDialog;
};

TfrmDetectionFormats::TfrmDetectionFormats(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetName("frmDetectionFormats");
    SetCaption("Detection Formats");
    SetClientSize(520, 360);
    lblDetectionFormat = Rtl::New<UiKit::TLabel>(this);
    lblDetectionFormat->SetName("lblDetectionFormat");
    lblDetectionFormat->SetParent(this);
    lblDetectionFormat->SetCaption("Detection Format");
    lblDetectionFormat->SetBounds(12, 12, 110, 18);
    lblFormatName = Rtl::New<UiKit::TLabel>(this);
    lblFormatName->SetName("lblFormatName");
    lblFormatName->SetParent(this);
    lblFormatName->SetBounds(130, 12, 370, 18);
    rgMode = Rtl::New<ViewKit::TCUIRadioGroup>(this);
    rgMode->SetName("rgMode");
    rgMode->SetParent(this);
    rgMode->SetCaption("Integration Time Mode");
    rgMode->SetBounds(12, 36, 496, 52);
    rgMode->OnClick = [this](Rtl::TObject*) { rgModeClick(); };
    dxtlFilterCombos = Rtl::New<ViewKit::TZtCUIDxTreeList>(this);
    dxtlFilterCombos->SetName("dxtlFilterCombos");
    dxtlFilterCombos->SetParent(this);
    dxtlFilterCombos->SetBounds(12, 96, 496, 206);
    // Returns the grid's own column rather than the local one, so that the editor set through the
    // reference takes effect.
    const auto column = [this](const char* name, const char* caption, int width,
                               bool readOnly) -> UiKit::TTreeListColumn& {
        UiKit::TTreeListColumn c;
        c.Name = name;
        c.Caption = caption;
        c.Width = width;
        c.ReadOnly = readOnly;
        return dxtlFilterCombos->Column(dxtlFilterCombos->AddColumn(c));
    };
    // The fourth letter tells the names apart: 'A' for dclActive, 'D' for dclDefChannel. The
    // filter column is added between the two, because the columns must be added in the order of
    // TColumn, whose values serve as column indexes throughout.
    for (const char* name : {"dclActive", "dclDefChannel"}) {
        UiKit::TTreeListColumn& check =
            column(name, name[3] == 'A' ? "Active" : "Default Channel", 60, false);
        check.Editor = UiKit::ekPick;
        check.PickItems = {"True", "False"};
        if (name[3] == 'A') column("dclFilterCombo", "Filter Combination", 200, true);
    }
    for (const char* name : {"dclIntegrationTime", "dclFactor"}) {
        const bool time = name[3] == 'I';
        UiKit::TTreeListColumn& spin = column(name, time ? "Integration Time (sec)" : "Factor", 140, false);
        // Seconds from 0.01 to 10 by 0.05; the factor without limits.
        DevicePanes::SetDecimalSpinEditor(spin, time ? 0.01 : 0, time ? 10 : 0, time ? 0.05 : 0, 2);
    }
    // The default channel is kept up and stored even though its column is hidden:
    // dclActiveToggleClick moves it when active flags change.
    dxtlFilterCombos->SetColumnVisible(colDefChannel, false);
    dxtlFilterCombos->SetColumnVisible(colFactor, false);
    // The dialog owns the row data and deletes it in the destructor; the grid is only lent the
    // pointer.
    FData = new TRowData(this);
    dxtlFilterCombos->SetData(FData);
    // Stops the editor from opening, while the drawing handler below colours the same cells, so
    // both follow IsReadOnly.
    dxtlFilterCombos->OnEditing = [this](UiKit::TTreeList*, int row, int column, bool& allow) {
        if (IsReadOnly(row, column)) allow = false;
    };
    dxtlFilterCombos->OnCustomDrawCell = [this](int row, int column, UiKit::TCellStyle& style) {
        if (IsReadOnly(row, column)) style.Color = dxtlFilterCombos->ReadOnlyColor;
    };
}

TfrmDetectionFormats::~TfrmDetectionFormats() {
    // The grid must let go of the data before it is deleted, or it would keep a dangling pointer.
    // A grid that is already being destroyed is not called any more.
    if (dxtlFilterCombos && !dxtlFilterCombos->Destroying()) dxtlFilterCombos->SetData(nullptr);
    delete FData;
}

void TfrmDetectionFormats::Execute(Plate::IVKTDetectionFormat* format, bool readOnly) {
    Rtl::TOwned<TfrmDetectionFormats> dialog = Rtl::NewOwned<TfrmDetectionFormats>(nullptr);
    dialog->SetFormat(format);
    dialog->SetReadOnly(readOnly);
    dialog->ShowModal();
}

void TfrmDetectionFormats::DoShow() {
    BasePanes::TBaseModalDlg::DoShow();
    FormShow();
}

// The mode items must exist before LoadFormat runs, since SetMeasuringMode looks for its text
// among them.
void TfrmDetectionFormats::FormShow() {
    LoadMeasuringMode();
    LoadFormat();
    rgMode->SetEnabled(!FReadOnly);
}

void TfrmDetectionFormats::LoadMeasuringMode() {
    std::vector<std::string> items;
    Rtl::Intf<Plate::IVKTExpModelExtension> extension = FamilyExtension();
    // Automatic is offered when the extension allows it, and also when the format already uses it;
    // otherwise such a format would be shown, and saved after OK, as another mode.
    if ((extension && extension->GetAutoMeasuringModeVisible()) ||
        (FFormat && FFormat->GetMeasuringMode() == Dev::hmmAutomatic))
        items.push_back(Dev::MeasuringModeAsStr(Dev::hmmAutomatic));
    items.push_back(Dev::MeasuringModeAsStr(Dev::hmmDynamic));
    items.push_back(Dev::MeasuringModeAsStr(Dev::hmmManual));
    rgMode->SetItems(items);
    // As many columns as items puts all choices side by side, two or three of them.
    rgMode->SetColumns(static_cast<int>(items.size()));
}

void TfrmDetectionFormats::LoadFormat() {
    // Without a format the name, mode and rows stay as they are.
    if (!FFormat) return;
    Rtl::Intf<BaseModel::IDetectionFormat> format = Rtl::Supports<BaseModel::IDetectionFormat>(FFormat);
    lblFormatName->SetCaption(format ? format->GetName() : std::string());
    SetMeasuringMode(FFormat->GetMeasuringMode());
    // Called directly, so the time column fits the loaded mode whether or not setting the index
    // raises a click.
    rgModeClick();
    FRows.clear();
    Rtl::Intf<BaseModel::IChannelList> channels = Rtl::Supports<BaseModel::IChannelList>(FFormat);
    const std::int32_t count = channels ? Rtl::As<BaseStore::IEMList>(channels)->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Rtl::Intf<BaseModel::IChannel> channel = channels->GetChannelItems(i);
        Rtl::Intf<Plate::IVKTChannel> plate = Rtl::Supports<Plate::IVKTChannel>(channel);
        TRow row;
        row.Active = channel->GetActive();
        row.FilterCombo = channel->GetDescription();
        // A default index that matches no channel leaves every row unflagged, and GetDefaultIndex
        // then gives -1.
        row.DefChannel = format && i == format->GetDefaultChannelIndex();
        // Milliseconds to seconds: 250 becomes 0.25. A channel without the plate interface shows
        // 0.
        row.IntegrationTime = plate ? plate->GetIntegrationTime() / 1000.0 : 0.0;
        FRows.push_back(row);
    }
    dxtlFilterCombos->Refresh();
}

// Matches by text and not by number, because the positions shift by one when Automatic is listed
// first.
void TfrmDetectionFormats::SetMeasuringMode(Dev::TMeasuringMode mode) {
    const std::string text = Dev::MeasuringModeAsStr(mode);
    const std::vector<std::string>& items = rgMode->Items();
    for (int i = 0; i < rgMode->ItemCount(); ++i)
        if (items[static_cast<std::size_t>(i)] == text) {
            rgMode->SetItemIndex(i);
            return;
        }
    // An unlisted mode falls back to the last item, which LoadMeasuringMode makes the manual one;
    // an empty list gives -1, no selection.
    rgMode->SetItemIndex(rgMode->ItemCount() - 1);
}

// The reverse of SetMeasuringMode. The literals must equal the item texts from MeasuringModeAsStr,
// since no selection or an unknown text counts as manual.
Dev::TMeasuringMode TfrmDetectionFormats::GetMeasuringMode() {
    const int index = rgMode->ItemIndex();
    if (index < 0 || index >= rgMode->ItemCount()) return Dev::hmmManual;
    const std::string& text = rgMode->Items()[static_cast<std::size_t>(index)];
    if (text == "Automatic") return Dev::hmmAutomatic;
    if (text == "Dynamic") return Dev::hmmDynamic;
    return Dev::hmmManual;
}

void TfrmDetectionFormats::rgModeClick() {
    dxtlFilterCombos->SetColumnVisible(colFactor, false);
    // Channel times can be edited only in manual mode; hiding the column leaves the values in
    // FRows, and they are still written on apply.
    dxtlFilterCombos->SetColumnVisible(colIntegrationTime, GetMeasuringMode() == Dev::hmmManual);
}

// The filter text is fixed, and read-only mode locks the rest. An inactive channel cannot be made
// the default, but its Active cell stays open so that it can be switched on.
bool TfrmDetectionFormats::IsReadOnly(int row, int column) const {
    if (column == colFilterCombo || FReadOnly) return true;
    return column == colDefChannel && row >= 0 && row < static_cast<int>(FRows.size()) &&
           !FRows[static_cast<std::size_t>(row)].Active;
}

int TfrmDetectionFormats::GetActiveCount() const {
    int count = 0;
    for (const TRow& row : FRows)
        count += row.Active ? 1 : 0;
    return count;
}

int TfrmDetectionFormats::GetDefaultIndex() const {
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].DefChannel) return static_cast<int>(i);
    return -1;
}

// Expects the row's Active flag to hold its new value already. With A (default) and B active,
// switching A off makes B the default; switching B off too leaves none, and the next channel
// switched on takes the role.
void TfrmDetectionFormats::dclActiveToggleClick() {
    const int focused = dxtlFilterCombos->FocusedRow();
    if (focused < 0 || focused >= static_cast<int>(FRows.size())) return;
    TRow& row = FRows[static_cast<std::size_t>(focused)];
    if (row.Active) {
        if (GetDefaultIndex() == -1) row.DefChannel = true;
        return;
    }
    if (!row.DefChannel) return;
    row.DefChannel = false;
    // The first other active row in grid order inherits the default.
    for (TRow& other : FRows)
        if (&other != &row && other.Active) {
            other.DefChannel = true;
            break;
        }
}

// Setting the flag clears it in all other rows, so one default remains. Clearing it returns early
// and leaves the others alone.
void TfrmDetectionFormats::dclDefChannelToggleClick() {
    const int focused = dxtlFilterCombos->FocusedRow();
    if (focused < 0 || focused >= static_cast<int>(FRows.size()) ||
        !FRows[static_cast<std::size_t>(focused)].DefChannel)
        return;
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (static_cast<int>(i) != focused) FRows[i].DefChannel = false;
}

// The inherited check runs first and its reason is kept; this one is added on a new line, so the
// user sees both at once.
bool TfrmDetectionFormats::CanClickOK(std::string& reason) {
    bool result = BasePanes::TBaseModalDlg::CanClickOK(reason);
    if (GetActiveCount() == 0) {
        if (!reason.empty()) reason += "\r\n";
        reason += "A detection format needs to be selected.";
        if (reason.size() > 65535) reason.resize(65535);
        result = false;
    }
    return result;
}

bool TfrmDetectionFormats::DoApplyChanges() {
    const bool result = BasePanes::TBaseModalDlg::DoApplyChanges();
    UiKit::TBusyCursor busy;
    if (!FFormat) return result;
    Rtl::Intf<BaseStore::IEMRoot> root = Rtl::As<BaseStore::IEMRoot>(FFormat);
    Rtl::Intf<BaseModel::IDetectionFormat> format = Rtl::As<BaseModel::IDetectionFormat>(FFormat);
    Rtl::Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(FFormat);
    // Every BeginUpdate needs its EndUpdate, so the handler below closes the update before it
    // passes the exception on. Values set before the failure are not taken back here.
    root->BeginUpdate();
    try {
        FFormat->SetMeasuringMode(GetMeasuringMode());
        const std::int32_t count = Rtl::As<BaseStore::IEMList>(channels)->GetCount();
        // Rows and channels are paired by position, and the double bound guards against a channel
        // count that has changed since loading.
        for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(FRows.size()); ++i) {
            const TRow& row = FRows[static_cast<std::size_t>(i)];
            Rtl::Intf<BaseModel::IChannel> channel = channels->GetChannelItems(i);
            channel->SetActive(row.Active);
            // With no row flagged, the format keeps its former default index.
            if (row.DefChannel) format->SetDefaultChannelIndex(i);
            // Rounding matters: 1.005 times 1000 falls just below 1005 in floating point, and
            // plain truncation would lose a millisecond.
            if (Rtl::Intf<Plate::IVKTChannel> plate = Rtl::Supports<Plate::IVKTChannel>(channel))
                plate->SetIntegrationTime(
                    static_cast<std::int32_t>(std::lround(row.IntegrationTime * 1000.0)));
        }
    } catch (...) {
        root->EndUpdate();
        throw;
    }
    root->EndUpdate();
    return result;
}

// Registers the class during static initialisation, before any dialog is made.
const Rtl::TClassRegistrar RegisterDetectionFormats(TfrmDetectionFormats::StaticClass());

} // namespace VKTPanes
