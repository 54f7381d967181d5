#pragma once
// The few controls the analysis panes and dialogs need beyond the kit's: a drop-down list whose items carry an
// index into the list they came from, a multi-line edit, a status bar of fixed panels and a notebook of pages.
// No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisPanes {

// A drop-down list (no free text). OnChange runs when the user picks an item (SelectItem does as the user does);
// setting the item index in code runs nothing.
class TCUIComboBox : public UiKit::TControl {
    TN_CLASS(TCUIComboBox, UiKit::TControl)
public:
    explicit TCUIComboBox(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    void Clear();
    void AddItem(const std::string& text, std::int32_t object);
    int ItemCount();
    std::string Items(int index);
    std::vector<std::string> ItemTexts();
    std::int32_t Objects(int index);
    int ItemIndex();
    void SetItemIndex(int index);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value);
    // Picks the item as a person does: the index changes and OnChange runs.
    void SelectItem(int index);
    bool Mandatory = false;
    UiKit::TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;

private:
    std::vector<std::int32_t> FObjects;
    int FDropDownCount = 8;
};

// A multi-line text edit.
class TCUIMemo : public UiKit::TControl {
    TN_CLASS(TCUIMemo, UiKit::TControl)
public:
    explicit TCUIMemo(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    std::string Text();
    void SetText(const std::string& text);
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

// A status bar of panels of fixed width (the last one takes what is left).
class TCUIStatusBar : public UiKit::TControl {
    TN_CLASS(TCUIStatusBar, UiKit::TControl)
public:
    explicit TCUIStatusBar(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    // Adds a panel; centred panels show their text in the middle.
    void AddPanel(int width, const std::string& text = {}, bool centred = false);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    int PanelWidth(int index);
    std::string PanelText(int index);
    void SetPanelText(int index, const std::string& text);

protected:
    QWidget* CreateWidget() override;

private:
    struct TPanelRec {
        int Width;
        std::string Text;
        bool Centred;
        QWidget* Label;
    };
    std::vector<TPanelRec> FPanels;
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
