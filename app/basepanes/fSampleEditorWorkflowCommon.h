#pragma once
// The sample-editor workflows of the analysis families build on these: TSampleEditorWorkflowCUI gives the shell's
// workflow the program's colours and size; TSampleEditorWorkflowCommon adds what every family's workflow shows:
// the name of the selected samples (one name typed is given to all of them) and the replicate commands.

#include "ui/shell/samples/fSampleEditorWorkflow.h"

#include <string>
#include <vector>

namespace UiKit {
class TButton;
class TEdit;
class TLabel;
class TPanel;
class TPopupMenu;
} // namespace UiKit

namespace BasePanes {

inline constexpr const char* SampleNamePropertyType = "Sample Name";
inline constexpr const char* ReplicateOfPropertyType = "Replicate of";

class TSampleEditorWorkflowCUI : public BaseViews::TSampleEditorWorkflow {
    TN_CLASS(TSampleEditorWorkflowCUI, BaseViews::TSampleEditorWorkflow)
public:
    explicit TSampleEditorWorkflowCUI(Rtl::TComponent* owner = nullptr);
};

class TSampleEditorWorkflowCommon : public TSampleEditorWorkflowCUI {
    TN_CLASS(TSampleEditorWorkflowCommon, TSampleEditorWorkflowCUI)
public:
    explicit TSampleEditorWorkflowCommon(Rtl::TComponent* owner = nullptr);

    // Inherited, then the sample name and the replicate property.
    void InitWorkflowPropertyTypes(std::vector<std::string>& names) override;
    // The name edit and the replicate button follow the read-only and edit-all flags.
    void RightsChanged() override;
    // The name common to the selected samples (empty when they differ); a typed name not yet given is dropped.
    void refreshDataValues() override;
    // Gives the typed name to every selected sample (only when one was typed since the last refresh).
    void DoNameChanged();
    bool NameChanged() const { return FNameChanged; }

    UiKit::TPanel* pnlGlobalCommonProperties = nullptr;
    UiKit::TLabel* lblName = nullptr;
    UiKit::TEdit* editName = nullptr;
    UiKit::TPanel* pnlButtons = nullptr;
    UiKit::TButton* btnReplicates = nullptr;
    UiKit::TPopupMenu* pmReplicates = nullptr;

private:
    bool FNameChanged = false;
};

} // namespace BasePanes
