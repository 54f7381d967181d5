#pragma once
// The base of the families' detection-format editor panes: a pane that shows one detection format of a format
// list, follows the format's changes through its modification handler, can be made read-only, and offers the
// action "Clear" that removes every channel of the format. What is drawn belongs to the derived panes.

#include "model/intChannel.h"
#include "ui/shell/uPaneFactory.h"

namespace UiKit {
class TAction;
class TActionList;
} // namespace UiKit

namespace DeviceViews {

// An editor of one detection format. The editor is a pane: its IViPane is asked of the same object (the pane
// classes already carry that interface, which this one does not repeat).
struct IDetectionFormatEditor : Rtl::IInterface {
    TN_INTERFACE(IDetectionFormatEditor, "{E8EBEEAF-C924-47A4-93AF-7A7ACBE0E706}");
    virtual Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() = 0;
    virtual Rtl::Intf<BaseModel::IDetectionFormatList> GetFormatList() = 0;
    virtual bool GetReadOnly() = 0;
    virtual void SetDetectionFormat(BaseModel::IDetectionFormat* format) = 0;
    virtual void SetFormatList(BaseModel::IDetectionFormatList* list) = 0;
    virtual void SetReadOnly(bool value) = 0;
};

class TBaseDetectionFormatEditor : public BaseViews::TViPane, public IDetectionFormatEditor {
    TN_CLASS(TBaseDetectionFormatEditor, BaseViews::TViPane, IDetectionFormatEditor)
    TN_FORWARD_IINTERFACE(BaseViews::TViPane)
public:
    explicit TBaseDetectionFormatEditor(Rtl::TComponent* owner = nullptr);
    // Inherited, then the format is let go of (its modification handler removed).
    void BeforeDestruction() override;

    // IDetectionFormatEditor
    Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() override { return FDetectionFormat; }
    Rtl::Intf<BaseModel::IDetectionFormatList> GetFormatList() override { return FFormatList; }
    // The editor's own flag, else the format's own read-only flag; false without a format.
    bool GetReadOnly() override;
    // Nothing for the format shown already; else the modification handler moves to the new format and
    // DetectionFormatChanged runs.
    void SetDetectionFormat(BaseModel::IDetectionFormat* format) override;
    void SetFormatList(BaseModel::IDetectionFormatList* list) override { FFormatList = list; }
    // A changed flag is stored and ReadOnlyChanged runs.
    void SetReadOnly(bool value) override;

    // A format with at least one channel in an editor that is not read-only.
    virtual bool CanClearSettings();
    // Deletes the format's first channel (freeing it) until there is none.
    virtual void doClearChannels();
    virtual void DetectionFormatChanged() {}
    // The modification handler registered on the shown format.
    virtual void handleDetectionFormatChanges(Rtl::TObject* sender, BaseStore::IEMRoot* target,
                                              const std::string& propertyName,
                                              BaseStore::TModificationType type) {}
    virtual void ReadOnlyChanged() {}

    void actClearExecute() { doClearChannels(); }
    void actClearUpdate();

    UiKit::TActionList* actlDFEditor = nullptr;
    UiKit::TAction* actClear = nullptr;

private:
    BaseStore::TModificationEvent Handler();
    Rtl::Intf<BaseModel::IDetectionFormat> FDetectionFormat;
    Rtl::Intf<BaseModel::IDetectionFormatList> FFormatList;
    bool FReadOnly = false;
};

} // namespace DeviceViews
