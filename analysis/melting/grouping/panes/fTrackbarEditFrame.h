#pragma once
// A labelled slider with a value edit: the slider's steps (Scale) span MinValue to MaxValue; the edit shows the
// value and sets it when left or on Enter. The owning pane sets Scale, MinValue and MaxValue (above MinValue)
// before it uses Position.

#include "model/uZDutils.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"

#include <cstdint>
#include <string>

namespace GroupingPanes {

class TTrackbarEditFrame : public UiKit::TFrame {
    TN_CLASS(TTrackbarEditFrame, UiKit::TFrame)
public:
    explicit TTrackbarEditFrame(Rtl::TComponent* owner = nullptr);
    // "Position" (the value to whole numbers) and "OnChange", so that an edit broker can bind the frame.
    static const Rtl::TPropertyTable& PublishedProperties();

    std::string Caption() { return lblName->Caption(); }
    void SetCaption(const std::string& value) override { lblName->SetCaption(value); }
    BaseModel::TZdFormatType GetFormatType() const { return FFormatType; }
    void SetFormatType(BaseModel::TZdFormatType value) { FFormatType = value; }
    bool GetIntegerOnly() const { return FIntegerOnly; }
    void SetIntegerOnly(bool value) { FIntegerOnly = value; }
    double GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    double GetMinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    std::int32_t GetScale() const { return FScale; }
    void SetScale(std::int32_t value);
    double GetPosition();
    void SetPosition(double value);
    UiKit::TNotifyEvent OnChange;

    void tbValueChange(Rtl::TObject* sender);
    void edValueExit(Rtl::TObject* sender);
    void edValueKeyUp(Rtl::TObject* sender, std::uint16_t& key);
    // The edit's text for the current position.
    std::string ValueText();

    UiKit::TLabel* lblName = nullptr;
    UiKit::TTrackBar* tbValue = nullptr;
    UiKit::TEdit* edValue = nullptr;

protected:
    UiKit::TEventSlot EventSlot(std::string_view name) override;

private:
    void ShowValue();
    BaseModel::TZdFormatType FFormatType = BaseModel::zdfDefault;
    bool FIntegerOnly = false;
    double FMaxValue = 0;
    double FMinValue = 0;
    std::int32_t FScale = 0;
};

} // namespace GroupingPanes
