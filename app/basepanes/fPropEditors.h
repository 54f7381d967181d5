#pragma once
// The sample editor's property editors the instrument panes build on: one property over the selected samples as a
// text, as a choice from a drop-down list or from the values of an enumeration; and the container frame of a
// microtiter plate, whose rows and columns follow the container's sample count.

#include "ui/shell/samples/fPropertyEditor.h"

#include <set>
#include <string>
#include <vector>

namespace UiKit {
class TEdit;
class TLabel;
} // namespace UiKit

namespace BasePanes {

class TComboBox;

// The text the properties share; empty when they differ or there is none.
std::string CommonPropertyText(const std::vector<Rtl::Intf<BaseModel::IProperty>>& properties);

class TPropEditorText : public BaseViews::TPropertyEditor {
    TN_CLASS(TPropEditorText, BaseViews::TPropertyEditor)
public:
    explicit TPropEditorText(Rtl::TComponent* owner = nullptr);
    std::string GetCaption() override;
    void SetCaption(const std::string& text) override;
    // Inherited, then the edit shows the properties' common text.
    void RefreshControl() override;
    void doUpdateEditorReadOnlyStatus(bool readOnly) override;
    // The text of the edit goes to every property when each of them takes it; otherwise none is changed, the
    // edit shows the properties again and the refusal is kept. True when written.
    bool ApplyText();
    std::string LastError() const { return FLastError; }

    UiKit::TLabel* lblCaption = nullptr;
    UiKit::TEdit* edtValue = nullptr;

protected:
    // Whether the editor takes the text at all, before any property is asked; the refusal otherwise.
    virtual bool AcceptsText(const std::string& text, std::string& error) { return true; }

private:
    std::string FLastError;
};

// A text editor for numbers: a text that is no number is refused before any property is changed.
class TPropEditorFloat : public TPropEditorText {
    TN_CLASS(TPropEditorFloat, TPropEditorText)
public:
    using TPropEditorText::TPropEditorText;

protected:
    bool AcceptsText(const std::string& text, std::string& error) override;
};

// The same for whole numbers.
class TPropEditorInteger : public TPropEditorText {
    TN_CLASS(TPropEditorInteger, TPropEditorText)
public:
    using TPropEditorText::TPropEditorText;

protected:
    bool AcceptsText(const std::string& text, std::string& error) override;
};

class TPropEditorDropDown : public BaseViews::TPropertyEditor {
    TN_CLASS(TPropEditorDropDown, BaseViews::TPropertyEditor)
public:
    explicit TPropEditorDropDown(Rtl::TComponent* owner = nullptr);
    std::string GetCaption() override;
    void SetCaption(const std::string& text) override;
    // Inherited, then refreshControl.
    void RefreshControl() override;
    void doUpdateEditorReadOnlyStatus(bool readOnly) override;
    // Fills the list (GetItems) and picks the properties' common value (none when they differ).
    virtual void refreshControl();
    // The texts offered; by default the ones set.
    virtual std::vector<std::string> GetItems() { return FItems; }
    void SetItems(const std::vector<std::string>& items);
    // The chosen text goes to every property (none when the choice is empty). True when written.
    bool ApplyChoice();

    UiKit::TLabel* lblCaption = nullptr;
    TComboBox* cbValue = nullptr;

private:
    std::vector<std::string> FItems;
    bool FFilling = false;
};

// The values of the first property's enumeration type.
class TPropEditorEnum : public TPropEditorDropDown {
    TN_CLASS(TPropEditorEnum, TPropEditorDropDown)
public:
    using TPropEditorDropDown::TPropEditorDropDown;
    std::vector<std::string> GetItems() override;
};

// A microtiter plate: rows by columns over the container's positions (row by row, position 0 top left).
class TMTPSampleContainer : public BaseViews::TSampleContainer {
    TN_CLASS(TMTPSampleContainer, BaseViews::TSampleContainer)
public:
    using BaseViews::TSampleContainer::TSampleContainer;
    // Inherited; the plate takes the container's layout.
    void SetContainer(BaseModel::IEMContainer* container) override;
    // The plate's layout: the rows are the largest divisor of the sample count not above its square root (8 by
    // 12 for 96, 16 by 24 for 384); 0 by 0 without a container.
    int GetColCount() const { return FCols; }
    int GetRowCount() const { return FRows; }
    int PositionAt(int row, int col) const;
    // The container's name of a position ("A1"), empty outside the plate.
    std::string PositionName(int position);
    void ChangeSampleSelected(int position, bool selected) override;
    bool IsSelected(int position) const { return FSelected.count(position) > 0; }

private:
    int FRows = 0;
    int FCols = 0;
    std::set<int> FSelected;
};

} // namespace BasePanes
