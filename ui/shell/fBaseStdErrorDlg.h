#pragma once
// The base of the standard error dialog: shows an error report that renders itself as text and copies it to
// the clipboard on Ctrl+C.

#include "platform/ui/uikit/Controls.h"

#include <string>

namespace BaseViews {

// What the dialog shows; the subclass supplies it.
struct IErrorReport : Rtl::IInterface {
    TN_INTERFACE(IErrorReport, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B30}");
    virtual std::string AsText() = 0;
};

class TBaseStdErrorDlg : public UiKit::TForm {
    TN_CLASS(TBaseStdErrorDlg, UiKit::TForm)
public:
    explicit TBaseStdErrorDlg(Rtl::TComponent* owner = nullptr);
    ~TBaseStdErrorDlg() override;
    void SetReport(IErrorReport* report) { FReport = report; }
    Rtl::Intf<IErrorReport> Report() const { return FReport; }
    std::string GetReportAsText();
    void CopyReportToClipboard();
    // Keys reach the dialog before its controls; true when the key was handled.
    bool KeyDown(int key, bool control);
    int RememberedClientHeight() const { return FClientHeight; }
    int RememberedWidth() const { return FClosedWidth; }
    bool ClosedFlag() const { return FClosedFlag; }
    int BeepCount() const { return FBeeps; }

protected:
    QWidget* CreateWidget() override;
    void DoClose() override;

private:
    struct TKeyPreview;
    TKeyPreview* FPreview = nullptr;
    Rtl::Intf<IErrorReport> FReport;
    int FClientHeight = 0;
    int FClosedWidth = 0;
    bool FClosedFlag = false;
    int FBeeps = 0;
};

} // namespace BaseViews
