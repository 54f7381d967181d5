/*
 * Lays out twelve group frames in three columns and shows a group list in them. The constructor
 * makes and names the frames, AfterConstruction collects them by those names into FFrames, and
 * UpdateGroups then hands out groups, colours and edit rights. Until AfterConstruction has run,
 * Frame returns null. The rows are fixed in the constructor, the columns follow the panel's width.
 */
#include "analysis/melting/grouping/panes/fGroupEditFrame.h"

#include "analysis/melting/melt/MeltArrays.h"

namespace GroupingPanes {

TGroupEditFrame::TGroupEditFrame(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    pnlGroupTop = Rtl::New<UiKit::TPanel>(this);
    pnlGroupTop->SetName("pnlGroupTop");
    pnlGroupTop->SetParent(this);
    pnlGroupTop->SetAlign(UiKit::alTop);
    pnlGroupTop->SetHeight(4 * 32);
    pnlGroupTop->OnResize = [this](Rtl::TObject* s) { pnlGroupTopResize(s); };
    for (int i = 1; i <= FrameCount; ++i) {
        auto* frame = Rtl::New<TGroupFrame>(this);
        frame->SetName("frmGroup" + std::to_string(i));
        frame->SetParent(pnlGroupTop);
        frame->Tag = i;
        // Integer division gives the row: frames 1 to 3 sit at 0, 4 to 6 at 32, and 10 to 12 at
        // 96, which fills the height of 4 * 32.
        frame->SetTop(((i - 1) / 3) * 32);
    }
    pnlGroupBottom = Rtl::New<UiKit::TPanel>(this);
    pnlGroupBottom->SetName("pnlGroupBottom");
    pnlGroupBottom->SetParent(this);
    pnlGroupBottom->SetAlign(UiKit::alClient);
}

void TGroupEditFrame::AfterConstruction() {
    UiKit::TFrame::AfterConstruction();
    for (int i = 1; i <= FrameCount; ++i)
        FFrames[static_cast<std::size_t>(i - 1)] = dynamic_cast<TGroupFrame*>(FindComponent("frmGroup" + std::to_string(i)));
}

void TGroupEditFrame::UpdateGroups(BaseStore::IEMList* groups, const std::vector<UiKit::TColor>& colors,
                                   std::int32_t numFixed, bool canEdit) {
    const std::int32_t count = groups ? groups->GetCount() : 0;
    // With 5 groups, 2 of them fixed, frames 1 to 3 may be edited, 4 and 5 are read-only and 6 to
    // 12 are hidden. A fixed count above the group count hides every frame.
    const std::int32_t editable = count - numFixed;
    const std::int32_t shown = std::min(count, FrameCount);
    if (editable < 0) {
        for (std::int32_t p = 1; p <= shown; ++p) Frame(p)->SetVisible(false);
    } else {
        for (std::int32_t p = 1; p <= shown; ++p) {
            TGroupFrame* frame = Frame(p);
            frame->SetGroup(Rtl::Supports<AnalysisModel::IGroupingGroup>(groups->GetItems(p - 1)).get());
            if (static_cast<std::size_t>(p - 1) < colors.size()) frame->SetGroupColor(colors[static_cast<std::size_t>(p - 1)]);
            frame->SetCanEdit(p <= editable && canEdit);
            frame->SetVisible(true);
        }
    }
    for (std::int32_t p = std::max(count, 0) + 1; p <= FrameCount; ++p) Frame(p)->SetVisible(false);
}

void TGroupEditFrame::ResetGroups() {
    for (TGroupFrame* frame : FFrames) frame->SetGroup(nullptr);
}

void TGroupEditFrame::SizeGroupPanel(std::int32_t rows) { pnlGroupTop->SetHeight(rows * 32); }

void TGroupEditFrame::pnlGroupTopResize(Rtl::TObject*) {
    const int w = pnlGroupTop->ClientWidth();
    // A width of 300 gives a = 100 and b = 200, so the columns start at 0, 101 and 202. The column
    // comes from a control's place among the children: another child in this panel would shift the
    // frames after it.
    const int a = static_cast<int>(MeltModel::NearestEven(w * 0.333));
    const int b = static_cast<int>(MeltModel::NearestEven(w * 0.666));
    const int widths[3] = {a, b - a, w - b};
    const int lefts[3] = {0, a + 1, b + 2};
    for (int i = 0; i < pnlGroupTop->ControlCount(); ++i) {
        pnlGroupTop->Controls(i)->SetLeft(lefts[i % 3]);
        pnlGroupTop->Controls(i)->SetWidth(widths[i % 3]);
    }
}

} // namespace GroupingPanes
