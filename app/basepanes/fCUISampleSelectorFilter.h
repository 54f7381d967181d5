#pragma once
// The filter frame beside a sample selector: a drop-down list of filters (the selector entries) and, for the
// chosen filter, its values as coloured check boxes. Checking or unchecking a value tells the selector, which
// selects or deselects the value's samples. Descendants fill the entries (doUpdateFilterSelector), follow the
// choice (doSelectedFilterChanged) and set the values (updateFilterValues); a message replaces the values when
// the filter cannot show them.

#include "ui/shell/samples/fSampleSelector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TLabel;
class TPanel;
} // namespace UiKit

namespace ViewKit {
class TComboBox;
}

namespace BasePanes {

using ViewKit::TComboBox;

// One value of the filter: a check box with its caption and a colour mark.
class TCUIFilterValue : public BaseViews::TBaseFilterValue {
    TN_CLASS(TCUIFilterValue, BaseViews::TBaseFilterValue)
public:
    explicit TCUIFilterValue(Rtl::TComponent* owner = nullptr);
    std::string GetCaption() override;
    bool GetChecked() override;
    int GetDesiredHeight() override { return 20; }
    int GetDesiredWidth() override;
    void SetCaption(const std::string& value) override;
    // Sets the mark without telling anyone.
    void SetChecked(bool value) override;
    // BGR colour (0x00BBGGRR); clNone hides the mark.
    std::uint32_t GetColor() const { return FColor; }
    void SetColor(std::uint32_t value);
    bool GetValueEnabled();
    void SetValueEnabled(bool value);
    // As the user clicks the check box: the mark toggles and the frame is told.
    void Click();
    UiKit::TNotifyEvent OnChange;

private:
    class TCheck;
    TCheck* FCheck = nullptr;
    UiKit::TPanel* FSwatch = nullptr;
    std::uint32_t FColor;
};

class TCUISampleSelectorFilter : public BaseViews::TfrmSampleSelectorFilter {
    TN_CLASS(TCUISampleSelectorFilter, BaseViews::TfrmSampleSelectorFilter)
public:
    explicit TCUISampleSelectorFilter(Rtl::TComponent* owner = nullptr);
    ~TCUISampleSelectorFilter() override;

    // ---- Selector entries
    // Rebuilds the entries (doUpdateFilterSelector) and keeps the chosen caption where it is still offered.
    void UpdateFilterSelector();
    int AddFilterSelection(const std::string& caption, Rtl::IInterface* object = nullptr);
    int FilterSelectionCount() const { return static_cast<int>(FEntries.size()); }
    std::string FilterSelectionCaption(int index) const { return FEntries.at(static_cast<std::size_t>(index)).Caption; }
    std::string SelectedFilterCaption();
    // Chooses the entry of that caption as the user does (doSelectedFilterChanged runs); false when none has it.
    bool SelectFilter(const std::string& caption);

    // ---- Values
    int FilterValueCount() const { return static_cast<int>(FValues.size()); }
    void SetFilterValueCount(int count);
    TCUIFilterValue* FilterValues(int index) const { return FValues.at(static_cast<std::size_t>(index)); }
    void SetFilterValueCaptions(const std::vector<std::string>& captions);
    void SetFilterValueColors(const std::vector<std::uint32_t>& colors);
    void SetFilterValueChecked(const std::vector<bool>& checked);
    void SetFilterValueEnabled(const std::vector<bool>& enabled);
    // Shows the text instead of the values; an empty text shows the values again.
    void ShowFilterMessage(const std::string& text);
    void ClearFilterMessage() { ShowFilterMessage(""); }
    std::string FilterMessage() const { return FMessage; }
    // Lays the values out in columns under the selector.
    void autoLayout();
    // Runs updateFilterValues once from the main loop, however often it is asked for before that.
    void delayedUpdateFilterValues();
    bool DelayedUpdateWaiting() const;

    // Virtuals, in the order of their slots.
    // Fills the entries (the base has none: it clears them).
    virtual void doUpdateFilterSelector();
    // The user chose an entry: the base tells the selector that the whole filter changed.
    virtual void doSelectedFilterChanged(const std::string& caption, Rtl::IInterface* object);
    // Sets the values of the chosen filter (the base keeps them as they are) and lays them out.
    virtual void updateFilterValues();

    int GetDesiredHeight() override;
    int GetDesiredWidth() override;
    void ReadOnlyChanged() override;

    // The filter in use changed: the user chose an entry (after doSelectedFilterChanged), or a descendant
    // replaced what stands behind the chosen entry (SelectedFilterChanged). The host re-lays and recolours.
    UiKit::TNotifyEvent OnSelectedFilterChanged;
    // The frame's desired height or width changed (other values, a message, another width for the columns);
    // a re-check of the values, which moves nothing, does not tell.
    UiKit::TNotifyEvent OnLayoutChange;

    UiKit::TPanel* pnlSelector = nullptr;
    UiKit::TLabel* lblFilter = nullptr;
    TComboBox* cbFilterSelector = nullptr;
    UiKit::TPanel* pnlValues = nullptr;
    UiKit::TLabel* lblMessage = nullptr;

protected:
    // Tells the host that the filter in use changed.
    void SelectedFilterChanged();
    // The values' columns follow the frame's width.
    void Resized() override;

private:
    struct TEntry {
        std::string Caption;
        Rtl::Intf<Rtl::IInterface> Object;
    };
    void SelectorChange();
    void ValueChanged(TCUIFilterValue* value);
    std::vector<TEntry> FEntries;
    std::vector<TCUIFilterValue*> FValues;
    std::string FMessage;
    bool FFilling = false;
    // The desired size the host last heard of (-1: none yet).
    int FToldHeight = -1;
    int FToldWidth = -1;
    std::unique_ptr<BaseViews::TShellMessageTarget> FDelayTarget;
};

} // namespace BasePanes
