#pragma once
// The base of the form that manages the detection formats of every instrument family: one editor pane per
// format of each family's format container (made by the pane factory under the format's class name), the
// actions New, Copy, Delete and Rename, and the saving of the changed containers when the form goes. The
// layout of the editors and what renaming does belong to the derived forms.

#include "instrument/intZDInstrument.h"
#include "model/intChannel.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/instrument/views/fBaseDetectionFormatEditor.h"

#include <string>
#include <vector>

namespace DeviceViews {

class TfrmBaseManageDetectionFormats : public UiKit::TForm {
    TN_CLASS(TfrmBaseManageDetectionFormats, UiKit::TForm)
public:
    explicit TfrmBaseManageDetectionFormats(Rtl::TComponent* owner = nullptr);
    // Inherited, the editors, then the active-instrument changes of the instrument manager.
    void AfterConstruction() override;
    // The handler goes, every modified container is saved (a failed save goes to the program's error handler
    // and the others are still saved), every editor is finalised and the editors are let go of.
    void BeforeDestruction() override;

    Rtl::Intf<IDetectionFormatEditor> GetEditors(int index);
    int GetCount() const { return static_cast<int>(FEditors.size()); }
    Rtl::Intf<IDetectionFormatEditor> GetActiveEditor() { return GetEditors(FActiveFormatIndex); }
    Rtl::Intf<BaseModel::IDetectionFormat> GetFormats(int index);
    Rtl::Intf<BaseModel::IDetectionFormat> GetActiveFormat() { return GetFormats(FActiveFormatIndex); }
    Rtl::Intf<BaseStore::IExpModelExtension> GetExpModelExtension(int index);
    int GetExpModelExtensionCount() const { return static_cast<int>(FModelExtensions.size()); }
    int GetActiveFormatIndex() const { return FActiveFormatIndex; }
    // A different index is stored and ActiveFormatChanged runs.
    void SetActiveFormatIndex(int index);

    // In slot order.
    virtual void ActiveFormatChanged() {}
    // Always: without an active format there is nothing to copy, and Copy does nothing.
    virtual bool CanCopyFormat() { return true; }
    // The computer knows at least one instrument.
    virtual bool CanCreateFormat();
    // An active editor that is not read-only (the format is not consulted).
    virtual bool CanDeleteFormat(BaseModel::IDetectionFormat* format);
    virtual bool CanRenameActive();
    // The pane the factory makes for the format's class, as the format's editor, made active.
    virtual Rtl::Intf<IDetectionFormatEditor> CreateFormatPane(BaseModel::IDetectionFormat* format,
                                                               BaseModel::IDetectionFormatList* list);
    virtual void doFormatCopy();
    virtual void doFormatDelete();
    virtual Rtl::Intf<BaseModel::IDetectionFormat> doFormatNew();
    virtual void doFormatRename() {}
    virtual void FinalizeDetectionFormat(BaseModel::IDetectionFormat* format,
                                         IDetectionFormatEditor* editor) {}
    virtual void HandleActiveInstChange(DeviceModel::intZDInstrument::IEMInstrument* instrument);
    virtual void InitializeDetectionFormat(BaseModel::IDetectionFormat* format,
                                           IDetectionFormatEditor* editor) {}

    // A new format named from "New Format" in the container's list, with those available wavelengths, and its
    // editor.
    Rtl::Intf<BaseModel::IDetectionFormat> CreateNewFormat(BaseModel::ZDTFormatContainer* container,
                                                           const BaseModel::TWavelengthArray& excitation,
                                                           const BaseModel::TWavelengthArray& emission);
    // Drops the editors and makes one per format of every family that fits the active instrument.
    void InitializeEditors();

    UiKit::TActionList* actlDetectionFormats = nullptr;
    UiKit::TAction* actFormatNew = nullptr;
    UiKit::TAction* actFormatCopy = nullptr;
    UiKit::TAction* actFormatDelete = nullptr;
    UiKit::TAction* actFormatRename = nullptr;

private:
    DeviceModel::intZDInstrument::TInstStateChangeMethod ActiveInstHandler();
    // Finalises an editor and frees its pane.
    void ReleaseEditor(const Rtl::Intf<IDetectionFormatEditor>& editor);
    int FActiveFormatIndex = -1;
    std::vector<Rtl::Intf<IDetectionFormatEditor>> FEditors;
    std::vector<Rtl::Intf<BaseStore::IExpModelExtension>> FModelExtensions;
    bool FHandlerAdded = false;
};

} // namespace DeviceViews
