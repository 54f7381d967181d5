#pragma once
// The curve statistics of the quantification pane: a read-only, borderless block of centred lines (the curve's
// ShowStats output), kept vertically centred in the frame.

#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/Controls.h"

#include <string>

namespace QuantPanes {

// A read-only text without a border whose lines are centred.
class TStatsMemo : public UiKit::TControl {
    TN_CLASS(TStatsMemo, UiKit::TControl)
public:
    using UiKit::TControl::TControl;
    std::string Text();
    void SetText(const std::string& text);
    // The height of the text's lines in the memo's font.
    int LinesHeight(const Rtl::TStrings& lines);

protected:
    QWidget* CreateWidget() override;
};

class TStdCurveStatistics : public UiKit::TFrame {
    TN_CLASS(TStdCurveStatistics, UiKit::TFrame)
public:
    explicit TStdCurveStatistics(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    // The memo's lines: writing them shows them.
    Rtl::TStrings* GetLines() { return &FLines; }
    // Memo top := (client height - lines' height) div 2, memo height := client height - top.
    void FrameResize(Rtl::TObject* sender);
    void memoStatsChange(Rtl::TObject* sender);

    UiKit::TPanel* pnlBack = nullptr;
    TStatsMemo* memoStats = nullptr;

private:
    void Centre();
    Rtl::TStringList FLines;
};

} // namespace QuantPanes
