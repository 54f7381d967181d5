#pragma once
// Unit MMFileViewer: a panel showing a memory-mapped log: a read-only memo with the lines that fit and a
// vertical scroll bar whose position selects the place in the log. It follows the end while lines are written.

#include "service/packs/cxcontrols/CXExtCtrls.h"
#include "service/packs/cxcontrols/MMFile.h"

#include "platform/ui/uikit/Memo.h"

namespace CXControls {

struct TVSBSettings {
    int Range = 10000;
    int IncrementSmall = 10;
    int IncrementLarge = 100;
};

// The memo: read-only, no border, the parent's colour, a horizontal scroll bar, an 8-point font.
class TMemFileViewer : public UiKit::TCustomMemo {
    TN_CLASS(TMemFileViewer, UiKit::TCustomMemo)
public:
    explicit TMemFileViewer(Rtl::TComponent* owner = nullptr);
    // The client height over the font's pixel height + 2.
    int LinesThatFit() const { return FLines; }
    void CountLines();

private:
    int FLines = 0;
};

enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scTop, scBottom };

class TFileScroller : public UiKit::TControl {
    TN_CLASS(TFileScroller, UiKit::TControl)
public:
    explicit TFileScroller(Rtl::TComponent* owner = nullptr);
    int Position();
    void SetPosition(int value);
    int Max();
    void Apply(const TVSBSettings& settings);

protected:
    QWidget* CreateWidget() override;
};

class TMMFileViewer : public TCXPanel, public IMMFileView {
    TN_CLASS(TMMFileViewer, TCXPanel)
public:
    explicit TMMFileViewer(Rtl::TComponent* owner = nullptr);
    ~TMMFileViewer() override;
    TMMFile* MMFile() const { return FFile; }
    void SetMMFile(TMMFile* file);
    TVSBSettings VertScrollBar() const { return FSettings; }
    void SetVertScrollBar(const TVSBSettings& settings);
    TMemFileViewer* Memo() const { return FMemo; }
    TFileScroller* Scroller() const { return FScroller; }
    // Moves the scroll bar by the code (clamped to the range) and shows the lines there.
    void Scroll(TScrollCode code);
    // Shows the lines at the scroll bar's position.
    void Refresh();
    void MMFileChanged() override;
    void MMFileDetached(TMMFile* file) override;

protected:
    void Resized() override;

private:
    void Layout();
    TMMFile* FFile = nullptr;
    TVSBSettings FSettings;
    TMemFileViewer* FMemo;
    TFileScroller* FScroller;
    class TViewerKeys* FKeys = nullptr;
};

} // namespace CXControls
