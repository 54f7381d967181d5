#pragma once
// Unit ReadFlatFieldParameterFrm: the form of the flat-field parameters' read-back: the EEPROM version, the
// verdict and two tables, emission and excitation, with one row per parameter and one column per filter under
// header panels of their own (the lists' own headers are hidden).

#include "service/checks/panes/CheckObjectFrm.h"

#include <array>

namespace CUIControls {
class TTntCUIGroupBox;
class TTntCUIListView;
} // namespace CUIControls

namespace CheckPanes {

class TfrmReadFlatFieldParameter : public TCheckObjectForm {
    TN_CLASS(TfrmReadFlatFieldParameter, TCheckObjectForm)
public:
    TfrmReadFlatFieldParameter(Rtl::TComponent* owner, int checkNumber);
    ~TfrmReadFlatFieldParameter() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
    // The check's filter set: both tables refilled.
    void BOObjectChangedHandler(Rtl::TObject* gui, Rtl::TObject* bo) override;

    CUIControls::TTntCUIGroupBox* gbxEmFlatFieldParams;
    CUIControls::TTntCUIListView* lstEmFilter;
    CUIControls::TTntCUIPanel* pnlEmPrm;
    std::array<CUIControls::TTntCUIPanel*, 6> pnlEmPos{};
    CUIControls::TTntCUIGroupBox* TntCUIGroupBox1;
    CUIControls::TTntCUIListView* lstExFilter;
    CUIControls::TTntCUIPanel* pnlExPrm;
    CUIControls::TTntCUIPanel* pnlExBasic;
    std::array<CUIControls::TTntCUIPanel*, 5> pnlExPos{}; // positions 1 to 5

private:
    CUIControls::TTntCUIListView* MakeTable(CUIControls::TTntCUIGroupBox* box, const char* name, const char* prefix,
                                            const std::array<std::string, 7>& captions,
                                            std::array<CUIControls::TTntCUIPanel*, 7>& headers);
};

} // namespace CheckPanes
