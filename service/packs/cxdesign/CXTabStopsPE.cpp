/*
 * Lets the user add, delete and move tab stops and see the effect in a preview list box. The stops
 * live in the preview's TabStops, and lbxTabs shows them as text; the same index must mean the
 * same stop in both, so each edit changes the two together. Selecting a line runs lbxTabsClick,
 * which sets the track bar's range and position from the neighbouring stops, and moving the bar
 * runs trkTabPosChange, which writes the new position back. FUpdating keeps the first from
 * triggering the second. The caller fills both lists before showing the dialog.
 */
#include "service/packs/cxdesign/CXTabStopsPE.h"

#include <QWidget>

#include <string>
#include <vector>

namespace CXControlsDesign {

using namespace UiKit;

namespace {
// The dialog owns each control, while the parent may be a group box inside it; the position counts
// from that parent.
template <class T>
T* Place(Rtl::TComponent* owner, TWinControl* parent, int l, int t, int w, int h) {
    T* c = Rtl::New<T>(owner);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}
} // namespace

TCXTabStopsEditDlg::TCXTabStopsEditDlg(Rtl::TComponent* owner) : TCXModalForm(owner) {
    SetCaption("Tab Stop Editor");
    // The size leaves a margin of 8 around the contents: 8 + 401 + 8 = 417 across and 256 + 26 + 8
    // = 290 down.
    SetClientSize(417, 290);
    QFont font = Widget()->font();
    font.setPointSize(8);
    Widget()->setFont(font);
    grpPreview = Place<TGroupBox>(this, this, 8, 8, 401, 141);
    grpPreview->SetCaption("Preview");
    tabLbxPreview = Place<CXControls::TCXTabListBox>(this, grpPreview, 9, 20, 384, 113);
    tabLbxPreview->SetHorzExtent(1000);
    tabLbxPreview->SetHorzScrollBar(true);
    grpEditTabStops = Place<TGroupBox>(this, this, 8, 160, 401, 85);
    grpEditTabStops->SetCaption("Edit Tab Stops");
    btnAdd = Place<CXControls::TCXButton>(this, grpEditTabStops, 8, 20, 70, 25);
    btnAdd->SetCaption("Add");
    btnDelete = Place<CXControls::TCXButton>(this, grpEditTabStops, 8, 52, 70, 25);
    btnDelete->SetCaption("Delete");
    // Delete and the track bar start disabled because there is no stop to act on; FormShow or
    // btnAddClick enables them.
    btnDelete->SetEnabled(false);
    lbxTabs = Place<TListBox>(this, grpEditTabStops, 88, 20, 69, 57);
    lblMin = Place<TCustomLabel>(this, grpEditTabStops, 162, 25, 32, 13);
    lblMin->SetAutoSize(false);
    lblMin->SetAlignment(taCenter);
    lblMin->SetCaption("0");
    trkTabPos = Place<TTrackBar>(this, grpEditTabStops, 166, 48, 225, 26);
    trkTabPos->SetEnabled(false);
    Label3 = Place<TCustomLabel>(this, grpEditTabStops, 232, 25, 60, 13);
    Label3->SetCaption("Tab Stop #");
    lblTabNum = Place<TCustomLabel>(this, grpEditTabStops, 296, 25, 30, 13);
    lblTabNum->SetCaption("0");
    lblMax = Place<TCustomLabel>(this, grpEditTabStops, 367, 25, 24, 13);
    lblMax->SetAutoSize(false);
    lblMax->SetAlignment(taRightJustify);
    lblMax->SetCaption("100");
    btnOK = Place<CXControls::TCXButton>(this, this, 240, 256, 80, 26);
    btnOK->SetCaption("OK");
    btnOK->SetDefault(true);
    btnOK->SetModalResult(1);
    btnCancel = Place<CXControls::TCXButton>(this, this, 329, 256, 80, 26);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(2);
    // The handlers are attached once all the controls exist, since each of them reaches several
    // controls.
    btnAdd->OnClick = [this](Rtl::TObject*) { btnAddClick(); };
    btnDelete->OnClick = [this](Rtl::TObject*) { btnDeleteClick(); };
    trkTabPos->OnChange = [this](Rtl::TObject*) { trkTabPosChange(); };
    lbxTabs->OnClick = [this](Rtl::TObject*) { lbxTabsClick(); };
    FormCreate();
}

void TCXTabStopsEditDlg::FormCreate() { FUpdating = false; }

void TCXTabStopsEditDlg::DoShow() {
    FormShow();
    TCXModalForm::DoShow();
}

// With no stops, the controls stay disabled as the constructor left them. Otherwise the first line
// is selected and lbxTabsClick is called directly, so the track bar does not depend on
// SetItemIndex raising a click.
void TCXTabStopsEditDlg::FormShow() {
    if (lbxTabs->Items().empty()) return;
    lbxTabs->SetItemIndex(0);
    lbxTabsClick();
    btnDelete->SetEnabled(true);
    trkTabPos->SetEnabled(true);
}

void TCXTabStopsEditDlg::btnAddClick() {
    CXControls::TCXTabStopList* stops = tabLbxPreview->TabStops();
    // A new stop goes 8 past the last one, so three additions to an empty list give 8, 16 and 24.
    const int stop = stops->Count() == 0 ? 8 : (*stops)[stops->Count() - 1] + 8;
    std::vector<std::string> items = lbxTabs->Items();
    items.push_back(std::to_string(stop));
    lbxTabs->SetItems(items);
    // The stop must be added before lbxTabsClick, which ignores an index beyond the stop count.
    stops->Add(stop);
    lbxTabs->SetItemIndex(static_cast<int>(items.size()) - 1);
    lbxTabsClick();
    btnDelete->SetEnabled(true);
    trkTabPos->SetEnabled(true);
}

void TCXTabStopsEditDlg::btnDeleteClick() {
    const int i = lbxTabs->ItemIndex();
    std::vector<std::string> items = lbxTabs->Items();
    if (i < 0 || i >= static_cast<int>(items.size())) return;
    tabLbxPreview->TabStops()->Delete(i);
    items.erase(items.begin() + i);
    lbxTabs->SetItems(items);
    if (items.empty()) {
        btnDelete->SetEnabled(false);
        trkTabPos->SetEnabled(false);
        return;
    }
    // The selection stays at the same index, now the following stop, or steps back when the last
    // line went: deleting index 2 of three selects index 1.
    lbxTabs->SetItemIndex(i < static_cast<int>(items.size()) ? i : i - 1);
    lbxTabsClick();
}

// FMin and FMax change only here, so a range set directly on trkTabPos does not show in TrackMin
// and TrackMax.
void TCXTabStopsEditDlg::SetTrackRange(int lo, int hi) {
    FMin = lo;
    FMax = hi;
    trkTabPos->SetRange(lo, hi);
}

void TCXTabStopsEditDlg::lbxTabsClick() {
    const int i = lbxTabs->ItemIndex();
    CXControls::TCXTabStopList* stops = tabLbxPreview->TabStops();
    if (i < 0 || i >= stops->Count()) return;
    // Changing the range or position can raise OnChange, and without this flag trkTabPosChange
    // would write an intermediate position into the stop.
    FUpdating = true;
    SetTrackRange(0, 100);
    const int lo = i == 0 ? 0 : (*stops)[i - 1];
    int hi = 0;
    if (i + 1 < stops->Count()) {
        hi = (*stops)[i + 1];
    } else {
        const int v = (*stops)[i];
        // The last stop has no right neighbour, so its maximum is a multiple of 100 with room to
        // spare: 24 gives 100, 150 gives 200, and 180, whose remainder 80 is at least 75, gives
        // 300.
        hi = (v % 100 >= 75 ? v / 100 + 2 : v / 100 + 1) * 100;
    }
    SetTrackRange(lo, hi);
    trkTabPos->SetPosition((*stops)[i]);
    lblTabNum->SetCaption(std::to_string(i + 1));
    lblMin->SetCaption(std::to_string(lo));
    lblMax->SetCaption(std::to_string(hi));
    FUpdating = false;
}

// The range is not recomputed while the bar moves; the next lbxTabsClick does that.
void TCXTabStopsEditDlg::trkTabPosChange() {
    if (FUpdating) return;
    const int i = lbxTabs->ItemIndex();
    if (i < 0 || i >= tabLbxPreview->TabStops()->Count()) return;
    const int v = trkTabPos->Position();
    tabLbxPreview->TabStops()->SetItem(i, v);
    std::vector<std::string> items = lbxTabs->Items();
    items[static_cast<std::size_t>(i)] = std::to_string(v);
    lbxTabs->SetItems(items);
    // Replacing the items can lose the selection, and the next move needs it to find its stop.
    lbxTabs->SetItemIndex(i);
}

} // namespace CXControlsDesign
