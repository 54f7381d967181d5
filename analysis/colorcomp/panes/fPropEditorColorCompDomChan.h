#pragma once
// The sample editor's editor of the dominant channel: a drop-down of "Water" and the active channels of the
// detection format of the edited samples' experiment.

#include "app/basepanes/fPropEditors.h"

#include <string>
#include <vector>

namespace ColorCompPanes {

class TPropEditorColorCompDomChan : public BasePanes::TPropEditorDropDown {
    TN_CLASS(TPropEditorColorCompDomChan, BasePanes::TPropEditorDropDown)
public:
    explicit TPropEditorColorCompDomChan(Rtl::TComponent* owner = nullptr);
    // The choices of the first property's experiment, when it is a sample property; then the inherited refresh.
    void refreshControl() override;
    std::vector<std::string> GetItems() override { return FChoices; }

private:
    std::vector<std::string> FChoices;
};

} // namespace ColorCompPanes
