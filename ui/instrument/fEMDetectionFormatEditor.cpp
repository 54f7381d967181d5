#include "ui/instrument/fEMDetectionFormatEditor.h"

#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/StdCtrls.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QDoubleSpinBox>
#include <QString>

#include <optional>

namespace DevicePanes {

namespace {

std::optional<std::uint32_t>& CachedDifference() {
    static std::optional<std::uint32_t> value;
    return value;
}

std::string ConfiguredDifference() {
    if (!BaseRuntime::NelkoInstalled()) return "40";
    Rtl::Intf<BaseRuntime::IServiceManager> services = BaseRuntime::Nelko()->GetServiceManager();
    Rtl::Intf<BaseRuntime::IService> service =
        services ? services->GetService(BaseModel::IEMExpModelService::IID) : nullptr;
    Rtl::Intf<BaseRuntime::IVodConfigFolder> config = service ? service->GetConfiguration() : nullptr;
    return config ? config->DefaultValueByName("WaveLengthDifference", "40") : "40";
}

} // namespace

std::uint32_t ParseWaveLengthDifference(const std::string& text) {
    std::int32_t value = 0;
    return Rtl::TryStrToInt(text, value) && value > 0 ? static_cast<std::uint32_t>(value) : 40u;
}

std::uint32_t WaveLengthDifference() {
    std::optional<std::uint32_t>& cached = CachedDifference();
    if (!cached) cached = ParseWaveLengthDifference(ConfiguredDifference());
    return *cached;
}

void ForgetWaveLengthDifference() {
    CachedDifference().reset();
}

void SetDecimalSpinEditor(UiKit::TTreeListColumn& column, double min, double max, double step, int decimals) {
    column.Editor = UiKit::ekCustom;
    column.EditorFactory = [=](QWidget* parent) -> QWidget* {
        auto* spin = new QDoubleSpinBox(parent);
        if (max > min) spin->setRange(min, max);
        if (step > 0) spin->setSingleStep(step);
        spin->setDecimals(decimals);
        return spin;
    };
    column.SetEditorText = [](QWidget* editor, const std::string& text) {
        static_cast<QDoubleSpinBox*>(editor)->setValue(QString::fromStdString(text).toDouble());
    };
    column.EditorText = [](QWidget* editor) {
        return QString::number(static_cast<QDoubleSpinBox*>(editor)->value(), 'g', 10).toStdString();
    };
}

// ---- TDetFmtCheckBox

bool TDetFmtCheckBox::PairAllowed() const {
    return FExcitationWL + WaveLengthDifference() <= FEmissionWL;
}

void TDetFmtCheckBox::SetEnabled(bool value) {
    FWantEnabled = value;
    UiKit::TControl::SetEnabled(value && PairAllowed());
}

void TDetFmtCheckBox::SetEmissionWL(std::uint32_t value) {
    if (value == FEmissionWL) return;
    FEmissionWL = value;
    SetEnabled(FWantEnabled);
}

void TDetFmtCheckBox::SetExcitationWL(std::uint32_t value) {
    if (value == FExcitationWL) return;
    FExcitationWL = value;
    SetEnabled(FWantEnabled);
}

// ---- TEMDetectionFormatEditor

namespace {

template <class T>
T* MakeEditorControl(Rtl::TComponent* owner, UiKit::TWinControl* parent, const char* name) {
    auto* control = Rtl::New<T>(owner);
    control->SetName(name);
    control->SetParent(parent);
    return control;
}

UiKit::TCustomLabel* GridLabel(Rtl::TComponent* owner, UiKit::TWinControl* parent, const std::string& caption,
                               int left, int top) {
    auto* label = Rtl::New<UiKit::TCustomLabel>(owner);
    label->SetParent(parent);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

} // namespace

TEMDetectionFormatEditor::TEMDetectionFormatEditor(Rtl::TComponent* owner)
    : DeviceViews::TBaseDetectionFormatEditor(owner) {
    SetBounds(0, 0, 520, 560);
    pnlFilterCombsSelection = MakeEditorControl<UiKit::TPanel>(this, this, "pnlFilterCombsSelection");
    pnlFilterCombsSelection->SetHeight(300);
    pnlFilterCombsSelection->SetAlign(UiKit::alTop);
    gbFilterCombsSelection =
        MakeEditorControl<ViewKit::TCUIGroupBox>(this, pnlFilterCombsSelection, "gbFilterCombsSelection");
    gbFilterCombsSelection->SetCaption("Filter Combination Selection");
    gbFilterCombsSelection->SetAlign(UiKit::alClient);
    tbClear = MakeEditorControl<ViewKit::TCUIBottomToolBar>(this, gbFilterCombsSelection, "tbClear");
    tbClear->SetAlign(UiKit::alBottom);
    btnClear = MakeEditorControl<ViewKit::TCUIActionButton>(this, tbClear, "btnClear");
    btnClear->SetBounds(0, 0, 75, 25);
    btnClear->SetAction(actClear);
    tbClear->RecalcControls();
    pnlCheckBoxHost = MakeEditorControl<UiKit::TPanel>(this, gbFilterCombsSelection, "pnlCheckBoxHost");
    pnlCheckBoxHost->SetAlign(UiKit::alClient);
    splitTopBottom = MakeEditorControl<ViewKit::TdfsSplitter>(this, this, "splitTopBottom");
    splitTopBottom->SetAlign(UiKit::alTop);
    pnlFilterCombsList = MakeEditorControl<UiKit::TPanel>(this, this, "pnlFilterCombsList");
    pnlFilterCombsList->SetAlign(UiKit::alClient);
    gbFilterCombsList =
        MakeEditorControl<ViewKit::TCUIGroupBox>(this, pnlFilterCombsList, "gbFilterCombsList");
    gbFilterCombsList->SetCaption("Selected Filter Combination List");
    gbFilterCombsList->SetAlign(UiKit::alClient);
    tlFilterCombinations =
        MakeEditorControl<ViewKit::TZtCUIDxTreeList>(this, gbFilterCombsList, "tlFilterCombinations");
    tlFilterCombinations->SetAlign(UiKit::alClient);

    objsrcChannels = Rtl::New<BaseViews::TEMListObjectSource>(this);
    objsrcChannels->SetName("objsrcChannels");
    objsrcChannels->SetMetaClassName("Channel");
    objsrcChannels->SetIsOwnerOfItems(false);
    objsrcChannels->SetActive(true);
    tblbrkrChannels = Rtl::New<ViewKit::TQblDxTableBroker>(this);
    tblbrkrChannels->SetName("tblbrkrChannels");
    tblbrkrChannels->SetObjectSource(objsrcChannels);
    tblbrkrChannels->RowUpdateOnValueChange = true;
    tblbrkrChannels->ShowHints = false;
    tblbrkrChannels->SetTreeList(tlFilterCombinations);
    AddChannelColumn("tlcExcitationFilter", "Excitation Filter", "ExcitationWL", 100, true);
    AddChannelColumn("tlcEmissionFilter", "Emission Filter", "EmissionWL", 100, true);
    AddChannelColumn("tlcFilterCombName", "Name", "Name", 160, false);
}

void TEMDetectionFormatEditor::AddChannelColumn(const std::string& name, const std::string& caption,
                                                const std::string& property, int width, bool readOnly) {
    UiKit::TTreeListColumn column;
    column.Name = name;
    column.Caption = caption;
    column.Width = width;
    column.ReadOnly = readOnly;
    tlFilterCombinations->AddColumn(column);
    tblbrkrChannels->Columns.push_back(name + "=" + property);
    tblbrkrChannels->RebuildColumnMap();
}

void TEMDetectionFormatEditor::AfterConstruction() {
    DeviceViews::TBaseDetectionFormatEditor::AfterConstruction();
    // The broker decides first (its own rules), then the editor's read-only cells.
    auto inherited = tlFilterCombinations->OnEditing;
    tlFilterCombinations->OnEditing = [this, inherited](UiKit::TTreeList* sender, int row, int column,
                                                        bool& allow) {
        if (inherited) inherited(sender, row, column, allow);
        tlFilterCombinationsEditing(column, allow);
    };
    tlFilterCombinations->OnCustomDrawCell = [this](int, int column, UiKit::TCellStyle& style) {
        if (!IsReadOnlyCell(column)) return;
        style.Color = tlFilterCombinations->ReadOnlyColor;
        style.FontColor = 0xFF000000;
    };
}

bool TEMDetectionFormatEditor::IsReadOnlyCell(int column) {
    const std::string name = column >= 0 && column < tlFilterCombinations->ColumnCount()
                                 ? tlFilterCombinations->Column(column).Name
                                 : std::string();
    return name == "tlcExcitationFilter" || name == "tlcEmissionFilter" || GetReadOnly();
}

void TEMDetectionFormatEditor::tlFilterCombinationsEditing(int column, bool& allow) {
    if (IsReadOnlyCell(column)) allow = false;
}

TDetFmtCheckBox* TEMDetectionFormatEditor::BoxOf(std::uint32_t excitation, std::uint32_t emission) const {
    for (TDetFmtCheckBox* box : FBoxes)
        if (box->ExcitationWL() == excitation && box->EmissionWL() == emission) return box;
    return nullptr;
}

void TEMDetectionFormatEditor::DetectionFormatChanged() {
    DeviceViews::TBaseDetectionFormatEditor::DetectionFormatChanged();
    FBoxes.clear();
    while (pnlCheckBoxHost->ControlCount() > 0)
        pnlCheckBoxHost->Controls(0)->Free();
    Rtl::Intf<BaseModel::IDetectionFormat> format = GetDetectionFormat();
    if (!format) {
        objsrcChannels->SetEMList(nullptr);
        return;
    }
    auto* excitationCaption = GridLabel(this, pnlCheckBoxHost, "E\nx\nc\ni\nt\na\nt\ni\no\nn", 8, 24);
    excitationCaption->SetName("lblExcitationCaption");
    // One letter per line (the kit breaks lines at line feeds).
    excitationCaption->SetAutoSize(false);
    excitationCaption->SetTransparent(true);
    excitationCaption->SetWordWrap(true);
    excitationCaption->SetAlignment(UiKit::taCenter);
    excitationCaption->SetBounds(8, 24, 16, 200);
    GridLabel(this, pnlCheckBoxHost, "E m i s s i o n", 96, 20)->SetName("lblEmissionCaption");
    const BaseModel::TWavelengthArray emission = format->GetEmissionWLAvail();
    const BaseModel::TWavelengthArray excitation = format->GetExcitationWLAvail();
    for (std::size_t i = 0; i < emission.size(); ++i)
        GridLabel(this, pnlCheckBoxHost, std::to_string(emission[i]), 32 * static_cast<int>(i) + 66, 46);
    for (std::size_t j = 0; j < excitation.size(); ++j)
        GridLabel(this, pnlCheckBoxHost, std::to_string(excitation[j]), 40, 32 * static_cast<int>(j) + 64);
    Rtl::Intf<BaseModel::IChannelList> channels = Rtl::Supports<BaseModel::IChannelList>(format);
    const bool enabled = !GetReadOnly();
    for (std::size_t i = 0; i < emission.size(); ++i)
        for (std::size_t j = 0; j < excitation.size(); ++j) {
            auto* box = Rtl::New<TDetFmtCheckBox>(this);
            box->SetParent(pnlCheckBoxHost);
            box->SetBounds(32 * static_cast<int>(i) + 68, 32 * static_cast<int>(j) + 60, 24, 20);
            box->SetChecked(channels && channels->IndexOfFilter(emission[i], excitation[j]) >= 0);
            box->SetEmissionWL(emission[i]);
            box->SetExcitationWL(excitation[j]);
            box->SetEnabled(enabled);
            box->OnClick = [this](Rtl::TObject* sender) { handleCheckBoxClick(sender); };
            FBoxes.push_back(box);
        }
    objsrcChannels->SetEMList(Rtl::Supports<BaseStore::IEMList>(format).get());
    objsrcChannels->Refresh();
}

void TEMDetectionFormatEditor::RecheckBoxes() {
    Rtl::Intf<BaseModel::IChannelList> channels =
        Rtl::Supports<BaseModel::IChannelList>(GetDetectionFormat());
    for (TDetFmtCheckBox* box : FBoxes)
        box->SetChecked(channels && channels->IndexOfFilter(box->EmissionWL(), box->ExcitationWL()) >= 0);
}

void TEMDetectionFormatEditor::handleDetectionFormatChanges(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                                            const std::string& propertyName,
                                                            BaseStore::TModificationType type) {
    DeviceViews::TBaseDetectionFormatEditor::handleDetectionFormatChanges(sender, target, propertyName, type);
    using namespace BaseStore;
    if (type != mtInsert && type != mtDeleted && type != mtClear && type != mtRefresh) return;
    if (!FUpdating) RecheckBoxes();
}

void TEMDetectionFormatEditor::ReadOnlyChanged() {
    DeviceViews::TBaseDetectionFormatEditor::ReadOnlyChanged();
    const bool enabled = !GetReadOnly();
    for (TDetFmtCheckBox* box : FBoxes)
        box->SetEnabled(enabled);
    tlFilterCombinations->Refresh();
}

void TEMDetectionFormatEditor::handleCheckBoxClick(Rtl::TObject* sender) {
    auto* box = dynamic_cast<TDetFmtCheckBox*>(sender);
    Rtl::Intf<BaseModel::IChannelList> channels =
        Rtl::Supports<BaseModel::IChannelList>(GetDetectionFormat());
    if (!box || !channels) return;
    if (box->Checked()) {
        FUpdating = true;
        try {
            Rtl::Intf<BaseModel::IChannel> channel = channels->AddNewChannel("");
            channel->SetEmissionWL(box->EmissionWL());
            channel->SetExcitationWL(box->ExcitationWL());
            Rtl::As<BaseStore::IEMNamedObject>(channel)->SetName(channel->GetWaveLengthsDescription());
        } catch (...) {
            FUpdating = false;
            throw;
        }
        FUpdating = false;
    } else {
        const std::int32_t index = channels->IndexOfFilter(box->EmissionWL(), box->ExcitationWL());
        if (index >= 0) Rtl::As<BaseStore::IEMList>(channels)->Delete(index, true);
    }
    objsrcChannels->Refresh();
}

const Rtl::TClassRegistrar RegisterEMDetectionFormatEditor(TEMDetectionFormatEditor::StaticClass());

} // namespace DevicePanes
