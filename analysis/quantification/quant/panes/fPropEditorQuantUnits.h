#pragma once
// The sample editor's editor of the analysis's concentration units: one text written to every edited property as
// it is typed.

#include "ui/shell/samples/fPropertyEditor.h"

#include <string>

namespace UiKit {
class TEdit;
class TGroupBox;
class TLabel;
} // namespace UiKit

namespace QuantPanes {

class TPropEditorQuantUnits : public BaseViews::TPropertyEditor {
    TN_CLASS(TPropEditorQuantUnits, BaseViews::TPropertyEditor)
public:
    explicit TPropEditorQuantUnits(Rtl::TComponent* owner = nullptr);
    std::string GetCaption() override;
    void SetCaption(const std::string& text) override;
    // Inherited, then the edit shows the first property's text.
    void RefreshControl() override;
    void doUpdateEditorReadOnlyStatus(bool readOnly) override;
    // The width the editor had when it was made.
    int GetDesiredWidth() override { return FDesiredWidth; }
    // Label and edit centred in the group's height, 4 pixels lower.
    void gbUnitsResize(Rtl::TObject* sender);

    UiKit::TGroupBox* gbUnits = nullptr;
    UiKit::TLabel* lblUnits = nullptr;
    UiKit::TEdit* editUnits = nullptr;

private:
    void editUnitsChange(Rtl::TObject* sender);
    int FDesiredWidth = 0;
    bool FRefreshing = false;
};

} // namespace QuantPanes
