// The chart preference page base: setters that call their hook only on a real change.

#include "ui/charts/fChartBasePrefEditor.h"

#include "platform/rtl/Exceptions.h"

namespace BaseViews {

namespace {
// Design size of the page.
constexpr int DesignWidth = 320;
constexpr int DesignHeight = 240;
} // namespace

TChartBasePrefEditor::TChartBasePrefEditor(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    SetBounds(0, 0, DesignWidth, DesignHeight);
}

void TChartBasePrefEditor::SetAcquisitionStore(BaseModel::IAcquisitionStore* value) {
    if (value == FAcquisitionStore.get()) return;
    FAcquisitionStore = value;
    AcquistionStoreChanged();
}

void TChartBasePrefEditor::SetActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    ActiveChanged();
}

void TChartBasePrefEditor::SetAllowEditing(bool value) {
    if (value == FAllowEditing) return;
    FAllowEditing = value;
    AllowEditingChanged();
}

void TChartBasePrefEditor::SetEditProperty(BaseStore::IAppProperty* value) {
    if (value == FEditProperty.get()) return;
    FEditProperty = value;
    EditPropertyChanged();
}

void TChartBasePrefEditor::SetProgramList(BaseModel::IBaseRunProgramList* value) {
    if (value == FProgramList.get()) return;
    FProgramList = value;
    ProgramListChanged();
}

void TChartBasePrefEditor::SetSubsetList(BaseModel::ISampleSubsetList* value) {
    if (value == FSubsetList.get()) return;
    FSubsetList = value;
    SubsetListChanged();
}

std::string TChartBasePrefEditor::GetTitle() {
    return Rtl::Format("\"%s\" needs to override GetTitle", std::string(ClassName()));
}

} // namespace BaseViews
