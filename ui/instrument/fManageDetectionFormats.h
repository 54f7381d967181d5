#pragma once
// "Manage Detection Formats": the tool form with the detection formats of every installed instrument family
// in a list at the left (each line with its format's active flag and name, the line's editor as its data) and
// the editor pane of the chosen format at the right, with New, Copy, Rename and Delete below the list.

#include "ui/instrument/views/fBaseManageDetectionFormats.h"

#include <string>

namespace UiKit {
class TPanel;
}
namespace ViewKit {
class TCUIActionButton;
class TCUIGroupBox;
class TdfsSplitter;
class TZtCUIDxTreeList;
} // namespace ViewKit

namespace DevicePanes {

class TfrmManageDetectionFormats : public DeviceViews::TfrmBaseManageDetectionFormats {
    TN_CLASS(TfrmManageDetectionFormats, DeviceViews::TfrmBaseManageDetectionFormats)
public:
    explicit TfrmManageDetectionFormats(Rtl::TComponent* owner = nullptr);
    ~TfrmManageDetectionFormats() override;

    // In the base's slot order.
    void ActiveFormatChanged() override;
    // Opens the name cell of the active line for editing.
    void doFormatRename() override;
    void FinalizeDetectionFormat(BaseModel::IDetectionFormat* format,
                                 DeviceViews::IDetectionFormatEditor* editor) override;
    void HandleActiveInstChange(DeviceModel::intZDInstrument::IEMInstrument* instrument) override;
    void InitializeDetectionFormat(BaseModel::IDetectionFormat* format,
                                   DeviceViews::IDetectionFormatEditor* editor) override;

    // A line for the editor; its index.
    int AddFormatNode(DeviceViews::IDetectionFormatEditor* editor);
    DeviceViews::IDetectionFormatEditor* GetNodeData(int node) const;
    void SetNodeData(int node, DeviceViews::IDetectionFormatEditor* editor);
    int NodeCount() const { return static_cast<int>(FNodes.size()); }
    // The line's editor is read-only.
    bool IsReadOnlyCell(int node);
    // A detection format changed: its line shows its active flag and name again.
    void handleFormatChange(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                            BaseStore::TModificationType type);

    void tlDetectionFormatsChangeNode(int node);
    void tlDetectionFormatsEditing(int node, bool& allow);
    // Writes the line's values to its format.
    void tlDetectionFormatsEdited(int node);

    UiKit::TPanel* pnlDetectionFormatsList = nullptr;
    ViewKit::TCUIGroupBox* gbDetectionFormats = nullptr;
    ViewKit::TZtCUIDxTreeList* tlDetectionFormats = nullptr;
    UiKit::TPanel* pnlFormatButtons = nullptr;
    ViewKit::TCUIActionButton* btnFormatNew = nullptr;
    ViewKit::TCUIActionButton* btnFormatCopy = nullptr;
    ViewKit::TCUIActionButton* btnFormatRename = nullptr;
    ViewKit::TCUIActionButton* btnFormatDelete = nullptr;
    ViewKit::TdfsSplitter* splLeftRight = nullptr;
    UiKit::TPanel* pnlEditorHost = nullptr;

private:
    struct TNode {
        DeviceViews::IDetectionFormatEditor* Editor = nullptr;
        bool Active = false;
        std::string Name;
    };
    class TNodeData;
    friend class TNodeData;
    void RefreshNode(int node);
    BaseStore::TModificationEvent FormatHandler();
    std::vector<TNode> FNodes;
    TNodeData* FData = nullptr;
    bool FSyncing = false;
};

} // namespace DevicePanes
