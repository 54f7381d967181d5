#pragma once
// The preview: a kit control that shows one page of a report at a time, zoomed to the whole page, the page
// width, 100 % or a percentage, with scroll bars when the page is larger than the view.

#include "platform/ui/reportkit/Report.h"
#include "platform/ui/uikit/Controls.h"

#include <functional>

namespace ReportKit {

enum TZoomSetting { zsWholePage = 0, zsPageWidth = 1, zs100Percent = 2, zsPercentage = 3 };

// Keys the viewer reports (Qt's key codes).
enum TViewerKey : int {
    vkHome = 0x01000010, vkEnd = 0x01000011, vkLeft = 0x01000012, vkUp = 0x01000013, vkRight = 0x01000014,
    vkDown = 0x01000015, vkPageUp = 0x01000016, vkPageDown = 0x01000017
};

class TRbViewer : public UiKit::TWinControl, public TRbViewerLink {
    TN_CLASS(TRbViewer, UiKit::TWinControl)
public:
    explicit TRbViewer(Rtl::TComponent* owner = nullptr);
    ~TRbViewer() override;

    TRbReport* Report() const { return FReport; }
    // The report whose pages the viewer shows (the producer).
    void SetReport(TRbReport* report);

    TZoomSetting ZoomSetting() const { return FZoomSetting; }
    void SetZoomSetting(TZoomSetting value);
    int ZoomPercentage() const { return FZoomPercentage; }
    void SetZoomPercentage(int value);
    // Device pixels per page millimetre at the current zoom.
    double Scale();

    // Pages (1-based); generates the report when it has no pages yet.
    int AbsolutePageNo();
    int PageCount();
    void FirstPage();
    void NextPage();
    void PriorPage();
    void LastPage();
    void GotoPage(int pageNo);
    // Whether a page is on show.
    bool HasPageDisplay();

    // The page display's scroll positions and ranges (ranges: the page's size in pixels with its margin).
    int HorzPosition();
    int VertPosition();
    void SetHorzPosition(int value);
    void SetVertPosition(int value);
    int HorzRange();
    int VertRange();
    int PageDisplayHeight();
    int PageDisplayWidth();
    void ScrollUp();
    void ScrollDown();
    void ScrollLeft();
    void ScrollRight();

    // Key handling: the viewer's key-down event, or its own scrolling when none is set.
    std::function<void(Rtl::TObject* sender, int key)> OnKeyDown;
    UiKit::TNotifyEvent OnMouseUp;
    UiKit::TNotifyEvent OnPageChange;
    void KeyDown(int key);
    void MouseUp();

    void ReportPagesReset() override;
    void ReportFreed() override;

protected:
    QWidget* CreateWidget() override;
    void Resized() override;

private:
    friend class TViewerWidget;
    void UpdateScrollBars();
    TRbReport* FReport = nullptr;
    TZoomSetting FZoomSetting = zsPageWidth;
    int FZoomPercentage = 100;
    int FPageNo = 0;
};

} // namespace ReportKit
