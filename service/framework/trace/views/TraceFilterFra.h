#pragma once
// The filter frame: the texts of a trace filter as the user edits them, and the dialogs that carry it.

#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/PageControl.h"
#include "service/framework/trace/TraceFilter.h"
#include "service/framework/views/CUIBaseFrm.h"

#include <array>

namespace TraceScreens {

// A date or a time of day, as the platform's date pickers show them.
class TDateTimeField : public UiKit::TControl {
    TN_CLASS(TDateTimeField, UiKit::TControl)
public:
    TDateTimeField(Rtl::TComponent* owner, bool timeOnly);
    Rtl::TDateTime Value();
    void SetValue(Rtl::TDateTime value);
    UiKit::TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;

private:
    bool FTimeOnly;
};

class TfraTraceFilter : public UiKit::TFrame {
    TN_CLASS(TfraTraceFilter, UiKit::TFrame)
public:
    explicit TfraTraceFilter(Rtl::TComponent* owner = nullptr);

    void GetTraceProperties(TraceKit::TTraceFilterProperties& properties);
    void SetTraceProperties(const TraceKit::TTraceFilterProperties& properties);
    void SetDateTimeFilter(bool show);
    bool GetModified() const { return FModified; }
    void SetOnChange(UiKit::TNotifyEvent event) { FOnChange = std::move(event); }
    void Reset();

    std::string GetEventClass();
    void SetEventClass(const std::string& text);
    std::string GetEventType();
    void SetEventType(const std::string& text);
    std::string GetTraceId() { return edTraceIDs->Text(); }
    void SetTraceId(const std::string& text) { edTraceIDs->SetText(text); }
    std::string GetTraceLevel() { return edTraceLevels->Text(); }
    void SetTraceLevel(const std::string& text) { edTraceLevels->SetText(text); }
    std::string GetUserId() { return edUserIDs->Text(); }
    void SetUserId(const std::string& text) { edUserIDs->SetText(text); }
    std::string GetComputerID() { return edComputerID->Text(); }
    void SetComputerID(const std::string& text) { edComputerID->SetText(text); }
    std::string GetTracetext() { return {}; }
    static bool GetRangeValue(const std::string& entry, int& low, int& high);

    UiKit::TEdit *edTraceIDs, *edTraceLevels, *edUserIDs, *edComputerID, *edDays;
    UiKit::TGroupBox *gbClass, *gbType, *gbDate;
    std::array<UiKit::TCheckBox*, 4> cbClass;  // "Hints", "Information", "Warnings", "Erros"
    std::array<UiKit::TCheckBox*, 3> cbType;   // "Corvex messages", "System messages", "System events"
    UiKit::TRadioButton *rbAll, *rbBetween, *rbPrevious;
    TDateTimeField *dtFromDate, *dtFromTime, *dtToDate, *dtToTime;
    UiKit::TCheckBox* cbFilterOff;
    UiKit::TButton* btnReset;

private:
    void Changed();
    void EnableDateControls();
    bool FModified = false;
    bool FSuppress = true;
    UiKit::TNotifyEvent FOnChange;
};

// "Trace viewer setup": the display filter.
class TDlgTraceViewSetup : public AppFrameBaseViews::TFrmCUIBase {
    TN_CLASS(TDlgTraceViewSetup, AppFrameBaseViews::TFrmCUIBase)
public:
    explicit TDlgTraceViewSetup(Rtl::TComponent* owner = nullptr);
    TfraTraceFilter* fraFilter;
    UiKit::TButton *btnOK, *btnCancel;
};

// "Set Trace Write Filter": the write and send filters of a trace component.
class TDlgSetTraceWriteFilter : public AppFrameBaseViews::TFrmCUIBase {
    TN_CLASS(TDlgSetTraceWriteFilter, AppFrameBaseViews::TFrmCUIBase)
public:
    explicit TDlgSetTraceWriteFilter(Rtl::TComponent* owner = nullptr);
    UiKit::TPageControl* pcFilters;
    TfraTraceFilter *fraWriteFilter, *fraSendFilter;
    UiKit::TButton *btnOK, *btnCancel;
};

// Buttons ending a modal run with a result.
void ConnectModalButtons(AppFrameBaseViews::TFrmCUIBase* form, UiKit::TButton* ok, UiKit::TButton* cancel);

} // namespace TraceScreens
