/*
 * Three check forms are set up here, and the named values their checks publish become captions and
 * colours on panels. Each constructor gives the base form a new check object and then rearranges
 * the controls the base has already built. Values arrive in BODataChangedHandler, which passes
 * them to the base first and then compares the name with the numbered output and failed names, so
 * the name decides both the panel and the colour. The dark position and cover marker forms share
 * one helper for this, while the camera form builds six rows of its own and takes the last one
 * from the check-done notification.
 */
#include "service/checks/panes/CheckCameraAndFiltersFrm.h"

#include "service/checks/objects/CheckCameraAndFilters.h"
#include "service/checks/objects/CheckCoverMarker.h"
#include "service/checks/objects/CheckFilterDarkPosition.h"

namespace CheckPanes {

using namespace CUIControls;
using CheckCore::FailedValueName;
using CheckCore::OutputValueName;

namespace {
// Namespace-scope objects like this one are constructed during static initialisation. The form
// itself is built only when the lambda is called, and the explicit return type makes it yield the
// base pointer.
const TCheckFormRegistration DarkPositionForm("TfrmCheckFilterDarkPosition", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckFilterDarkPosition(nullptr, number);
});
const TCheckFormRegistration CoverMarkerForm("TfrmCheckCoverMarker", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckCoverMarker(nullptr, number);
});
const TCheckFormRegistration CameraAndFiltersForm("TfrmCheckCameraAndFilters", [](int number) -> TFraDiagnosticCheckBase* {
    return new TfrmCheckCameraAndFilters(nullptr, number);
});

// Values 1 and 2 of a check into their panels: the output names in the normal scheme, the failed ones in alarm.
void ShowTwoValues(const std::string& name, Rtl::Variant& value, TTntCUIPanel* first, TTntCUIPanel* second) {
    // The array index ties panel to value number: for OutputValueName(2), i = 0 matches nothing
    // and i = 1 writes to the second panel.
    TTntCUIPanel* panels[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const bool output = name == OutputValueName(i + 1);
        // The handlers pass on every name they receive, so one that belongs to neither value must
        // leave both panels as they are.
        if (!output && name != FailedValueName(i + 1)) continue;
        // Past the check above, a name that is not an output name can only be the failed one, so
        // two schemes are enough.
        panels[i]->CUI()->SetColorScheme(output ? csCondNormal : csCondAlarm);
        panels[i]->SetCaption(value.AsString());
    }
}
} // namespace

// ---- filter dark position

TfrmCheckFilterDarkPosition::TfrmCheckFilterDarkPosition(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckFilterDarkPosition");
    SetCaption("2.2.04 Check Filter Dark Position");
    // The form's destructor calls FreeCheck, so the check is released while the derived form still
    // exists.
    SetCheck(std::make_unique<CheckObjects::TCheckFilterDarkPosition>(checkNumber));
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(true);
    lblOutput1->SetCaption("Filter Position");
    lblOutput2->SetCaption("Reference Value");
    lblCheckOutput->SetCaption("Check Filter Dark Pos.");
}

void TfrmCheckFilterDarkPosition::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    // The base goes first, so whatever it does with the value, the captions and colours set below
    // are the last to be written.
    inherited::BODataChangedHandler(name, value);
    ShowTwoValues(name, value, pnlOutputValue1, pnlOutputValue2);
}

// ---- cover marker coordinates

TfrmCheckCoverMarker::TfrmCheckCoverMarker(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckCoverMarker");
    SetCaption("2.2.09 Check Cover Marker Coordinates");
    SetCheck(std::make_unique<CheckObjects::TCheckCoverMarker>(checkNumber));
    lblOutput1->SetCaption("Cover Marker 1 [X/Y]");
    lblOutput2->SetCaption("Cover Marker 2 [X/Y]");
    pnlOutputValue1->SetVisible(true);
    pnlOutputValue2->SetVisible(true);
    lblCheckOutput->SetCaption("Check Cover Marker");
}

void TfrmCheckCoverMarker::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Coordinates are shown as the text the check sends; nothing is parsed or formatted here.
    ShowTwoValues(name, value, pnlOutputValue1, pnlOutputValue2);
}

// ---- camera and filters

TfrmCheckCameraAndFilters::TfrmCheckCameraAndFilters(Rtl::TComponent* owner, int checkNumber)
    : TCheckObjectForm(owner, checkNumber) {
    SetName("frmCheckCameraAndFilters");
    SetCaption("2.2.01 Check Camera and Filter");
    SetCheck(std::make_unique<CheckObjects::TCheckCameraAndFilters>(checkNumber));
    // The base's own result row is hidden because the sixth row built below shows the overall
    // verdict.
    lblCheckOutput->SetVisible(false);
    pnlTestResult->SetVisible(false);
    btnNext->SetVisible(false);
    // The new panel goes into its own field first; pnlOutput must keep pointing to the base's
    // panel until the height difference has been taken.
    pnlOutputCameraAndFilter = ReplacePanel("pnlOutputCameraAndFilter", pnlOutput);
    // The height fits six rows: the last value panel starts at 8 + 32 * 5 = 168 and ends at 195,
    // leaving 6 of the 201. In width, the value panels end at 192 + 129 = 321 of 330.
    pnlOutputCameraAndFilter->SetBounds(pnlOutputCameraAndFilter->Left(), pnlOutputCameraAndFilter->Top(), 330, 201);
    static const char* const kLabels[] = {"Check Filter Dark Po.", "Check Cover Marker", "Check Hot Pixels",
                                          "Check Bias Value",      "Check Noise",        "Check Camera + Filter"};
    // Rows 0 to 4 belong to the sub-checks and row 5 to the overall verdict, in the order of
    // kLabels. Another row needs a larger panel, larger arrays and a new limit in the handler's
    // loop.
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        TTntCUILabel* label = Rtl::New<TTntCUILabel>(this);
        label->SetName(i < 5 ? "lblOutputCameraAndFilter" + n : std::string("lblCameraAndFiltersCheckOutput"));
        label->SetParent(pnlOutputCameraAndFilter);
        label->SetBounds(12, 12 + 32 * i, 175, 24);
        label->SetCaption(kLabels[i]);
        TTntCUIPanel* value = Rtl::New<TTntCUIPanel>(this);
        // Component names count from 1 and the arrays from 0, so pnlOutputCameraAndFilter3 is
        // entry 2. The digit also keeps these names apart from that of the panel they lie in.
        value->SetName(i < 5 ? "pnlOutputCameraAndFilter" + n : std::string("pnlCameraAndFiltersTestResult"));
        value->SetParent(pnlOutputCameraAndFilter);
        value->SetBounds(192, 8 + 32 * i, 129, 27);
        value->SetCaption(kUnset);
        value->CUI()->SetColorScheme(csAreaTabSelected);
        if (i < 5) {
            lblOutputCameraAndFilter[i] = label;
            pnlOutputCameraAndFilterValue[i] = value;
        } else {
            lblCameraAndFiltersCheckOutput = label;
            pnlCameraAndFiltersTestResult = value;
        }
    }
    // The six rows are higher than the base's output area: the footer and the form grow by the difference.
    const int extra = pnlOutputCameraAndFilter->Height() - pnlOutput->Height();
    // This has to happen before pnlOutput is redirected; afterwards both heights would come from
    // the same panel and the difference would be 0.
    pnlFooter->SetTop(pnlFooter->Top() + extra);
    SetClientSize(ClientWidth(), ClientHeight() + extra);
    pnlOutput = pnlOutputCameraAndFilter;
    pnlInput->SetHeight(pnlOutputCameraAndFilter->Height());
}

void TfrmCheckCameraAndFilters::BODataChangedHandler(const std::string& name, Rtl::Variant& value) {
    inherited::BODataChangedHandler(name, value);
    // Value number i + 1 goes to row i, so OutputValueName(1) fills the dark position row and
    // FailedValueName(5) turns the noise row to alarm.
    for (int i = 0; i < 5; ++i) {
        if (name == OutputValueName(i + 1)) ShowValue(pnlOutputCameraAndFilterValue[i], value.AsString(), csCondNormal);
        else if (name == FailedValueName(i + 1)) ShowValue(pnlOutputCameraAndFilterValue[i], value.AsString(), csCondAlarm);
    }
    // The overall verdict comes as a boolean under its own name, so the value is converted only
    // once that name has matched.
    if (name == CheckCore::NOTIFY_CHECK_DONE) {
        const bool passed = value.AsBoolean();
        ShowValue(pnlCameraAndFiltersTestResult, passed ? kAllPassed : kFailed, passed ? csCondNormal : csCondAlarm);
    }
}

} // namespace CheckPanes
