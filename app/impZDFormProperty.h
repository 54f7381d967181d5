#pragma once
// Form and string preferences: a preference holding a list of strings, the per-user container of the windows'
// form properties, the form property of one window (bounds, window state, split panels), and the manager that
// copies state between the active user's form properties and the windows.

#include "app/impZDUserProperty.h"
#include "model/intAppPropertyContracts.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStringList;
}

namespace BaseAppViews {

// The user's container of form properties: its children are the form properties.
class TZDFormsProperty : public BaseModel::TAppProperty, public BaseModel::IZDFormsProperty {
    TN_CLASS(TZDFormsProperty, BaseModel::TAppProperty, BaseModel::IZDFormsProperty)
    TN_FORWARD_IAPPPROPERTY(BaseModel::TAppProperty)
};

class TZDStringsProperty : public BaseModel::TAppProperty, public BaseModel::IZDStringsProperty {
    TN_CLASS(TZDStringsProperty, BaseModel::TAppProperty, BaseModel::IZDStringsProperty)
    TN_FORWARD_IAPPPROPERTY(BaseModel::TAppProperty)
public:
    ~TZDStringsProperty() override;
    void Constructed() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    Rtl::TStrings* GetItems() override;
    void SetItems(Rtl::TStrings* value) override;

private:
    void ItemsChanged(Rtl::TObject* sender);
    Rtl::TStringList* FItems = nullptr;
};

class TZDFormProperty : public TZDStringsProperty, public BaseModel::IZDFormProperty {
    TN_CLASS(TZDFormProperty, TZDStringsProperty, BaseModel::IZDFormProperty)
    TN_FORWARD_IAPPPROPERTY(TZDStringsProperty)
public:
    Rtl::TStrings* GetItems() override { return TZDStringsProperty::GetItems(); }
    void SetItems(Rtl::TStrings* value) override { TZDStringsProperty::SetItems(value); }

    // Another form property: bounds and lines (not the window state); anything else: the lines.
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // The window's state into the property, and back; a frame raises Rtl::EAssertionFailed.
    void AssignFromForm(BaseModel::IZDForm* form);
    void AssignToForm(BaseModel::IZDForm* form);

    std::int32_t GetHeight() override { return FHeight; }
    std::int32_t GetLeft() override { return FLeft; }
    std::int32_t GetTop() override { return FTop; }
    std::int32_t GetWidth() override { return FWidth; }
    BaseModel::TZDWindowState GetWindowState() override { return FWindowState; }
    void HelperLoadSplitterPanel(BaseModel::IZDSplitPanel* panel) override;
    void HelperSaveSplitterPanel(BaseModel::IZDSplitPanel* panel) override;
    void SetHeight(std::int32_t value) override { SetInt(FHeight, value, "FormHeight"); }
    void SetLeft(std::int32_t value) override { SetInt(FLeft, value, "FormLeft"); }
    void SetTop(std::int32_t value) override { SetInt(FTop, value, "FormTop"); }
    void SetWidth(std::int32_t value) override { SetInt(FWidth, value, "FormWidth"); }
    void SetWindowState(BaseModel::TZDWindowState value) override;

private:
    void SetInt(std::int32_t& field, std::int32_t value, const char* key);
    std::int32_t FHeight = 0, FLeft = 0, FTop = 0, FWidth = 0;
    BaseModel::TZDWindowState FWindowState = BaseModel::wsNormal;
};

class TZDFormPropertyMgr : public Rtl::TInterfacedObject, public BaseModel::IZDFormPropertyMgr {
    TN_CLASS(TZDFormPropertyMgr, Rtl::TInterfacedObject, BaseModel::IZDFormPropertyMgr)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool RestoreForm(BaseModel::IZDForm* form) override;
    bool RestoreComponent(Rtl::IInterface* component) override;
    void SaveForm(BaseModel::IZDForm* form) override;
    void SaveComponent(Rtl::IInterface* component) override;
    void SaveFormPreferences() override;

    // The active user's form preferences, reloaded when outdated; nil without a user or preferences.
    static Rtl::Intf<BaseModel::IZDFormsProperty> FindFormsProperty();

private:
    static Rtl::Intf<BaseModel::IZDFormProperty> FindOrAdd(const std::string& name, bool& found);
};

} // namespace BaseAppViews
