#pragma once
// Unit CXTabStopsPE: the Tab Stop Editor: a preview of the edited list box with its stops, a list of the stops,
// Add and Delete, and a track bar that moves the chosen stop between its neighbours.

#include "service/packs/cxcontrols/CXButtons.h"
#include "service/packs/cxcontrols/CXStdCtrls.h"

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/StdCtrls.h"

namespace CXControlsDesign {

class TCXTabStopsEditDlg : public CXControls::TCXModalForm {
    TN_CLASS(TCXTabStopsEditDlg, CXControls::TCXModalForm)
public:
    explicit TCXTabStopsEditDlg(Rtl::TComponent* owner = nullptr);

    UiKit::TGroupBox* grpPreview;
    CXControls::TCXTabListBox* tabLbxPreview;
    UiKit::TGroupBox* grpEditTabStops;
    CXControls::TCXButton* btnAdd;
    CXControls::TCXButton* btnDelete;
    UiKit::TListBox* lbxTabs;
    UiKit::TCustomLabel* lblMin;
    UiKit::TTrackBar* trkTabPos;
    UiKit::TCustomLabel* Label3;
    UiKit::TCustomLabel* lblTabNum;
    UiKit::TCustomLabel* lblMax;
    CXControls::TCXButton* btnOK;
    CXControls::TCXButton* btnCancel;

    void FormCreate();
    void FormShow();
    void btnAddClick();
    void btnDeleteClick();
    void lbxTabsClick();
    void trkTabPosChange();
    // The track bar's range as last set.
    int TrackMin() const { return FMin; }
    int TrackMax() const { return FMax; }

protected:
    void DoShow() override;

private:
    void SetTrackRange(int lo, int hi);
    bool FUpdating = false;
    int FMin = 0, FMax = 100;
};

} // namespace CXControlsDesign
