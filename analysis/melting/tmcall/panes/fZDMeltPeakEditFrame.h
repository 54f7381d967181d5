#pragma once
// The frame with which the user places one Tm (or a baseline level) by hand: a check box that shows a chart cursor
// and a number edit; dragging the cursor or typing a number changes the value, and every change is reported to the
// owner as starting, under way or done. The frame drives a cursor tool its owner gives it and never frees it.

#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/CUIControls.h"

#include <cstdint>
#include <functional>
#include <string>

namespace TmCallPanes {

enum TValueChangeState : std::uint8_t { vcsStart = 0, vcsChanging = 1, vcsDone = 2, vcsForceChange = 3 };
using TValueChangeEvent = std::function<void(Rtl::TObject* sender, double value, TValueChangeState state)>;
using TNeedNewTMEvent = std::function<void(Rtl::TObject* sender, double& minimum, double& maximum)>;

inline constexpr std::uint32_t clBtnFace = 0xF0F0F0;
inline constexpr const char* NoCursorToolForValue = "Cannot set the Value property until the CursorTool property is set.";
inline constexpr const char* NoCursorToolForClick = "Setup problem. CursorTool not assigned!";

class TMeltPeakEditFrame : public UiKit::TFrame {
    TN_CLASS(TMeltPeakEditFrame, UiKit::TFrame)
public:
    explicit TMeltPeakEditFrame(Rtl::TComponent* owner = nullptr);
    void Loaded() override;
    void SetVisible(bool value) override;

    bool GetChecked() { return cbManualTm->Checked(); }
    void SetChecked(bool value) { setCursorVisibility(value); }
    double GetValue() const { return FValue; }
    void SetValue(double value);
    std::int32_t GetPeakNumber() const { return FPeakNumber; }
    void SetPeakNumber(std::int32_t value);
    ChartKit::TCursorTool* GetCursorTool() const { return FCursorTool; }
    void SetCursorTool(ChartKit::TCursorTool* tool);
    bool Typed() const { return FTyped; }
    // The colour the square shows, as the chart's colours are given (0xBBGGRR).
    std::uint32_t ShapeColor() const { return FShapeColor; }
    TValueChangeEvent OnValueChange;
    TNeedNewTMEvent OnNeedNewTM;
    // The user toggled the check box.
    UiKit::TNotifyEvent OnClick;

    // Published handlers.
    void cbManualTmClick(Rtl::TObject* sender);
    void editTmValueChange(Rtl::TObject*) {}
    void editTmValueKeyPress(Rtl::TObject* sender, char& key);
    void editTmValueKeyDown(Rtl::TObject* sender, std::uint16_t& key);
    void editTmValueExit(Rtl::TObject* sender);
    void HandleEnabledChanged();
    void HandleVisibleChanged();

    UiKit::TPanel* shpManualTm = nullptr;
    ViewKit::TCUICheckBox* cbManualTm = nullptr;
    ViewKit::TCUIEdit* editTmValue = nullptr;

private:
    void updateControlStates();
    void updateTmCaption();
    void updateCursorValue();
    void setCursorVisibility(bool show);
    void curTmChange(Rtl::TObject* sender);
    void HandleCursorChangeStart(Rtl::TObject* sender);
    void HandleCursorChangeDone(Rtl::TObject* sender);
    void TMChanged();
    void Report(TValueChangeState state);
    bool Horizontal() const { return FCursorTool && FCursorTool->Style == ChartKit::cssHorizontal; }

    bool FTyped = false;
    UiKit::TNotifyEvent FSavedChangeStart;
    UiKit::TNotifyEvent FSavedChangeDone;
    ChartKit::TCursorTool* FCursorTool = nullptr;
    std::int32_t FPeakNumber = 0;
    double FValue = 0;
    std::uint32_t FShapeColor = clBtnFace;
};

} // namespace TmCallPanes
