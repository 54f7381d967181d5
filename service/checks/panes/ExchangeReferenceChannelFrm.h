#pragma once
// Unit ExchangeReferenceChannelFrm: the form of the reference channel's exchange. It shows the whole data set in
// 131 read-only fields (the five global values; per excitation filter wavelength, bandwidth, type, date and
// reference-channel factor; per emission filter the same without factor; six flat-field parameters per filter),
// lets the technician unlock 29 of them, copies every field back into the check's set before Save and Write,
// guards Write with its dialogs, and posts the chosen action to the check.
//
// Dates are seconds from 1970-01-01 01:00:00, shown as "yyyy-mm-dd hh:nn:ss" (the time left out at midnight) and
// read back with their sign: a date before the base time stays before it.

#include "service/checks/panes/CheckObjectFrm.h"

#include "service/checks/core/VktFilters.h"

#include <array>
#include <cstdint>
#include <string>

namespace CheckPanes {

class TfrmExchangeReferenceChannel : public TCheckObjectForm {
    TN_CLASS(TfrmExchangeReferenceChannel, TCheckObjectForm)
public:
    static constexpr int kFieldCount = 131;
    static constexpr int kEditableCount = 29;
    static inline const char* const kInvalidBasicText =
        "One or more of the basic flat field parameter have invalid values.\nThis values can not be written to the "
        "instruemnt.";
    static inline const char* const kDefaultBasicText =
        "One or more of the basic flat field parameter have default values.\nThis values may disable or corrupt the "
        "flat field correction. Do you want to continue ?";
    static inline const char* const kConfirmWriteText =
        "Are you sure you want to write the current flat field parameters\nto the instrument ?";

    TfrmExchangeReferenceChannel(Rtl::TComponent* owner, int checkNumber);
    ~TfrmExchangeReferenceChannel() override { FreeCheck(); }

    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    void BOObjectChangedHandler(Rtl::TObject* gui, Rtl::TObject* bo) override;

    void btnReadClick() { Select(CheckCore::LBT_SEL_2); }
    void btnEditClick() { Select(CheckCore::LBT_SEL_3); }
    void btnLoadClick() { Select(CheckCore::LBT_SEL_5); }
    // A field that is no integer or date stops them before anything is posted (raising the conversion error).
    void btnSaveClick();
    void btnWriteClick();

    void UpdateForm();
    void UpdateClass();
    void ReadOnlyParameterEdit(bool readOnly);

    // The date texts of the fields; ToDate raises for a text that is no date and for a distance from the base
    // time beyond 32 bits.
    static std::string DateText(std::int32_t seconds);
    static std::int32_t ToDate(const std::string& text);

    // Every field in the order UpdateForm fills them, and the 29 that Edit unlocks.
    std::vector<CUIControls::TTntCUIEdit*> Fields() const;
    std::vector<CUIControls::TTntCUIEdit*> EditableFields() const;
    CheckCore::TVktFilters* FilterParameter() const { return FFilterParameter; }

    CUIControls::TTntCUIGroupBox* gbxExWaveLength;
    CUIControls::TTntCUIGroupBox* gbxEmWaveLength;
    std::array<CUIControls::TTntCUIGroupBox*, 6> gbxExFlatFieldParams{}, gbxEmFlatFieldParams{};
    CUIControls::TTntCUIGroupBox* gbxDefaultAndScaling;
    CUIControls::TTntCUIPanel* pnlRefChannelInput;
    CUIControls::TTntCUIGroupBox* gbxInstrument;
    CUIControls::TTntCUIGroupBox* gbxFile;
    CUIControls::TTntCUIButton *btnRead, *btnWrite, *btnLoad, *btnSave, *btnEdit;

    CUIControls::TTntCUIEdit *edtCoverMarkerExFilterPos, *edtCoverMarkerEmFilterPos, *edtLampIntensityFilterPos,
        *edtFluorScalingFactor, *edtLampMinIntensity;
    using TRow = std::array<CUIControls::TTntCUIEdit*, 6>;
    TRow edtExWaveLength{}, edtExBandWidth{}, edtExType{}, edtExDate{}, edtExRefChlFactor{};
    TRow edtEmWaveLength{}, edtEmBandWidth{}, edtEmType{}, edtEmDate{};
    // By filter position, then parameter index (edtExFlatfieldParam11 is [0][0]).
    std::array<TRow, 6> edtExFlatfieldParam{}, edtEmFlatfieldParam{};

private:
    CUIControls::TTntCUIGroupBox* MakeGroup(const std::string& name, const char* caption, int left, int top, int width,
                                            int height);
    CUIControls::TTntCUILabel* MakeLabel(UiKit::TWinControl* parent, const std::string& caption, int left, int top,
                                         int width);
    CUIControls::TTntCUIEdit* MakeEdit(UiKit::TWinControl* parent, const std::string& name, int left, int top, int width);
    void HandBack(int selection);

    CheckCore::TVktFilters* FFilterParameter = nullptr; // the check's own set, not owned
};

} // namespace CheckPanes
