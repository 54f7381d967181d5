#pragma once
// A stand-alone panel of twelve group frames in three columns: the editable groups first, the fixed ones after
// them read-only, the unused frames hidden. It hands its frames no group list, so it checks no duplicates.

#include "analysis/melting/grouping/panes/fGroupFrame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace GroupingPanes {

class TGroupEditFrame : public UiKit::TFrame {
    TN_CLASS(TGroupEditFrame, UiKit::TFrame)
public:
    static constexpr int FrameCount = 12;
    explicit TGroupEditFrame(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;

    void UpdateGroups(BaseStore::IEMList* groups, const std::vector<UiKit::TColor>& colors, std::int32_t numFixed,
                      bool canEdit);
    void ResetGroups();
    // The top panel's height for that many rows of frames.
    void SizeGroupPanel(std::int32_t rows);
    void pnlGroupTopResize(Rtl::TObject* sender);
    // Frame 1 to 12.
    TGroupFrame* Frame(int index) const { return FFrames.at(static_cast<std::size_t>(index - 1)); }

    UiKit::TPanel* pnlGroupTop = nullptr;
    UiKit::TPanel* pnlGroupBottom = nullptr;

private:
    std::array<TGroupFrame*, FrameCount> FFrames{};
};

} // namespace GroupingPanes
