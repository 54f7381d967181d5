#pragma once
// The few controls the analysis panes and dialogs need beyond the kit's and the control library's (whose drop-down
// list and status bar they use): a multi-line edit and a notebook of pages.
// No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/CUIControls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisPanes {

// The drop-down list and the status bar live in the control library.
using ViewKit::TCUIComboBox;
using ViewKit::TCUIStatusBar;

// A multi-line text edit.
class TCUIMemo : public UiKit::TControl {
    TN_CLASS(TCUIMemo, UiKit::TControl)
public:
    explicit TCUIMemo(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    std::string Text();
    // A text that differs from the shown one runs OnChange.
    void SetText(const std::string& text);
    UiKit::TNotifyEvent OnChange;
    // The lines the text holds (an empty text holds none).
    int LineCount();
    bool ReadOnly();
    void SetReadOnly(bool value);
    void SetWordWrap(bool value);
    void SetVerticalScrollBar(bool value);
    // The colour of the text, 0xRRGGBB.
    void SetFontColor(std::uint32_t rgb);
    std::uint32_t FontColor();
    // The height of a text of the edit's font.
    int TextHeight(const std::string& text);

protected:
    QWidget* CreateWidget() override;
};

// Pages on top of each other, one shown at a time. Pages are panels made by AddPage, filling the notebook.
class TNotebook : public UiKit::TPanel {
    TN_CLASS(TNotebook, UiKit::TPanel)
public:
    explicit TNotebook(Rtl::TComponent* owner = nullptr) : UiKit::TPanel(owner) {}
    UiKit::TPanel* AddPage(const std::string& name);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    UiKit::TPanel* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)); }
    std::string PageName(int index) const { return FNames.at(static_cast<std::size_t>(index)); }
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int index);
    std::string ActivePage() const { return FPageIndex >= 0 ? PageName(FPageIndex) : std::string(); }
    void SetActivePage(const std::string& name);

private:
    std::vector<UiKit::TPanel*> FPages;
    std::vector<std::string> FNames;
    int FPageIndex = -1;
};

// The colour schemes of the panels.
inline constexpr const char* csAreaTabSelected = "csAreaTabSelected";

} // namespace AnalysisPanes
