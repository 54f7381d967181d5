#pragma once
// The sample selector editor: beside the selector, one property editor frame per property type that the analysis
// shows in the selector, filled with the properties of the selected samples so that the user reads and changes
// them for all at once; with channel properties and several selected channels, one captioned box per channel.

#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/viewkit/ViewKitControls.h"

#include <memory>
#include <vector>

namespace BaseViews {

// A panel holding one captioned group box for a channel.
class TChannelContainer : public UiKit::TPanel {
    TN_CLASS(TChannelContainer, UiKit::TPanel)
public:
    explicit TChannelContainer(Rtl::TComponent* owner = nullptr);
    ViewKit::TCUIGroupBox* GroupBox = nullptr;

protected:
    void Resized() override;
};

class TfrmSampleSelectorEditor : public UiKit::TFrame {
    TN_CLASS(TfrmSampleSelectorEditor, UiKit::TFrame)
public:
    explicit TfrmSampleSelectorEditor(Rtl::TComponent* owner = nullptr);
    ~TfrmSampleSelectorEditor() override;
    void BeforeDestruction() override;

    void SetAnalysisAndSampleInfo(BaseModel::IAnlsAndSampleInfo* info);
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> AnalysisAndSampleInfo() const { return FInfo; }
    void SetSelectedSamples(BaseStore::IEMList* list);
    Rtl::Intf<BaseStore::IEMList> SelectedSamples() const { return FSelected; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool EditAll() const { return FEditAll; }
    void SetEditAll(bool value);
    Rtl::Intf<IPropertyColorMap> GetPropertyColorMap() const { return FColorMap; }
    void SetPropertyColorMap(IPropertyColorMap* map);
    int GetDesiredWidth();
    const std::vector<TPropertyEditor*>& Editors() const { return FEditors; }
    TShellMessageTarget& MessageTarget() { return *FTarget; }

    virtual void rebuildFields();
    virtual void refreshData();
    virtual void reorderFields() { rebuildFields(); }

protected:
    void Resized() override;

private:
    void handleAnlsAndSampleInfoChgs(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                     BaseStore::TModificationType type);
    void handleSelectedSamplesChgs(Rtl::TObject*, BaseStore::IEMRoot*, const std::string&, BaseStore::TModificationType) {
        FTarget->PostSingle(WM_SHELL_MSG1);
    }
    void CreateEditor(BaseModel::IPropertyType* type, UiKit::TWinControl* parent, int channel, int* height);
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> FInfo;
    Rtl::Intf<BaseStore::IEMList> FSelected;
    Rtl::Intf<IPropertyColorMap> FColorMap;
    bool FReadOnly = false, FEditAll = false;
    std::vector<TPropertyEditor*> FEditors;
    std::unique_ptr<TShellMessageTarget> FTarget;
};

} // namespace BaseViews
