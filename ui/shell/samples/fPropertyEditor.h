/*
 * Gives the editor's property frames a common shape in layers. TPropertyBaseFrame stores a
 * property type and a channel, TPropertyEditor adds a list of properties with update counting and
 * desired sizes, and TPropertyFilter adds a colour per position. Notices of a changed property
 * enter at the private OnPropertyModified and go on to the virtual handlePropertyChgs, where a
 * descendant can react. TSampleContainer stands apart: it stores the lists and the container it is
 * to draw, leaves the drawing to empty virtual methods and reports selections and colour requests
 * through two callbacks.
 */
#pragma once
// The frame bases of the sample editor's pieces: a frame bound to a property type and a channel; the property
// editor that shows and edits one property over several samples at once; the property filter of the selector's
// filter panel; and the frame that draws a sample container with selectable positions.

#include "model/intDUDuvModel.h"
#include "model/intPropertyTypes.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/samples/uShellMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BaseViews {

// The colours an analysis gives property values (only stored and handed on here).
struct IPropertyColorMap : Rtl::IInterface {
    TN_INTERFACE(IPropertyColorMap, "{5C0E7A31-2B64-4D8F-9A1E-6F3B2C8D4E71}");
};

// What knows the property type it shows.
struct IPropertyTypeAware : Rtl::IInterface {
    TN_INTERFACE(IPropertyTypeAware, "{5C0E7A31-2B64-4D8F-9A1E-6F3B2C8D4E72}");
    virtual Rtl::Intf<BaseModel::IPropertyType> GetPropertyType() = 0;
    virtual void SetPropertyType(BaseModel::IPropertyType* type) = 0;
};

// Stands for no colour: the sample selector answers it when it has no filter to ask, so compare
// with it before painting.
inline constexpr std::uint32_t clNone = 0x1FFFFFFF;
inline constexpr std::uint32_t clBtnFace = 0xFFF0F0F0;

class TPropertyBaseFrame : public UiKit::TFrame, public IPropertyTypeAware {
    TN_CLASS(TPropertyBaseFrame, UiKit::TFrame, IPropertyTypeAware)
    TN_FORWARD_IINTERFACE(UiKit::TFrame)
public:
    explicit TPropertyBaseFrame(Rtl::TComponent* owner = nullptr) : UiKit::TFrame(owner) {}
    Rtl::Intf<BaseModel::IPropertyType> GetPropertyType() override { return FPropertyType; }
    void SetPropertyType(BaseModel::IPropertyType* type) override;
    int Channel() const { return FChannel; }
    void SetChannel(int channel) { FChannel = channel; }

protected:
    virtual void ChangedPropertyType(BaseModel::IPropertyType* previous) {}

private:
    Rtl::Intf<BaseModel::IPropertyType> FPropertyType;
    // Stays -1 until SetChannel is called, so a reader of Channel must expect a negative number.
    int FChannel = -1;
};

class TPropertyEditor : public TPropertyBaseFrame {
    TN_CLASS(TPropertyEditor, TPropertyBaseFrame)
public:
    explicit TPropertyEditor(Rtl::TComponent* owner = nullptr);
    ~TPropertyEditor() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // The frame is complete: its client height becomes the desired height.
    virtual void Loaded();

    void AddProperty(BaseModel::IProperty* property);
    void ClearProperties();
    // Calls nest through the counter, so each one needs its own EndPropertyUpdate; a missed one
    // leaves PropertyUpdateCount above zero.
    void BeginPropertyUpdate() { ++FUpdateCount; }
    void EndPropertyUpdate();
    int PropertyUpdateCount() const { return FUpdateCount; }
    const std::vector<Rtl::Intf<BaseModel::IProperty>>& Properties() const { return FProperties; }
    void VisitProperties(const std::function<void(void* data, BaseModel::IProperty* property)>& visit, void* data);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    int GetDesiredHeight() const { return FDesiredHeight; }
    void SetDesiredHeight(int value) { FDesiredHeight = value; }
    Rtl::Intf<IPropertyColorMap> GetPropertyColorMap() { return FColorMap; }
    void SetPropertyColorMap(IPropertyColorMap* map) { FColorMap = map; }
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> AnalysisAndSampleInfo;
    // The effective read-only state last handed to doUpdateEditorReadOnlyStatus.
    bool EffectiveReadOnly() const { return FEffectiveReadOnly; }

    // Hook for descendants; the flag it gets is the effective state, which is kept apart from the
    // FReadOnly a caller sets.
    virtual void doUpdateEditorReadOnlyStatus(bool readOnly) {}
    virtual void handlePropertyChgs(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                    BaseStore::TModificationType type);
    virtual int GetActualLabelWidth() { return 0; }
    // Raise: a descendant must give its caption.
    virtual std::string GetCaption();
    virtual int GetDesiredEditWidth() { return 0; }
    virtual int GetDesiredLabelWidth() { return 0; }
    // Adds the two virtual parts, so overriding either one is enough: a label of 80 and an edit of
    // 120 ask for 200.
    virtual int GetDesiredWidth() { return GetDesiredLabelWidth() + GetDesiredEditWidth(); }
    virtual void SetActualLabelWidth(int) {}
    virtual void SetCaption(const std::string& text);
    virtual void RefreshControl();
    void updateEditorReadOnlyStatus();
    // The editor keeps ownership; the pointer must not be deleted or kept beyond the editor's
    // life.
    TShellMessageTarget* MessageTarget() { return FTarget.get(); }

private:
    // Non-virtual entry with the signature of a modification handler; it passes the notice on
    // unchanged, so a descendant overrides handlePropertyChgs without touching the registration.
    void OnPropertyModified(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                            BaseStore::TModificationType type) {
        handlePropertyChgs(sender, object, propertyName, type);
    }
    std::vector<Rtl::Intf<BaseModel::IProperty>> FProperties;
    int FUpdateCount = 0;
    int FDesiredHeight = 0;
    bool FReadOnly = false;
    bool FEffectiveReadOnly = false;
    Rtl::Intf<IPropertyColorMap> FColorMap;
    std::unique_ptr<TShellMessageTarget> FTarget;
};

class TPropertyFilter : public TPropertyBaseFrame {
    TN_CLASS(TPropertyFilter, TPropertyBaseFrame)
public:
    using TPropertyBaseFrame::TPropertyBaseFrame;
    // Default for a filter that does not colour positions; it gives clBtnFace and not clNone, so a
    // caller gets a paintable colour.
    virtual std::uint32_t GetSampleColor(int position) { return clBtnFace; }
};

using TSampleSelectedChangedEvent = std::function<void(Rtl::TObject* sender, int position, bool selected)>;
using TNeedPositionColorEvent = std::function<void(Rtl::TObject* sender, int position, std::uint32_t& color)>;

class TSampleContainer : public UiKit::TFrame {
    TN_CLASS(TSampleContainer, UiKit::TFrame)
public:
    using UiKit::TFrame::TFrame;
    Rtl::Intf<BaseModel::ISampleList> SampleList() const { return FSampleList; }
    void SetSampleList(BaseModel::ISampleList* list);
    Rtl::Intf<BaseModel::ISampleList> ActiveSamples() const { return FActiveSamples; }
    // FActiveSamples is private, so an override has to call this version or ActiveSamples keeps
    // returning the old list.
    virtual void SetActiveSamples(BaseModel::ISampleList* list) { FActiveSamples = list; }
    Rtl::Intf<BaseModel::IEMContainer> Container() const { return FContainer; }
    virtual void SetContainer(BaseModel::IEMContainer* container);
    bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool value) { FReadOnly = value; }
    virtual void DisplaySampleContainer() {}
    virtual void InvalidateContainer() {}
    virtual void ChangeSampleSelected(int position, bool selected) {}
    // The colour goes by reference and stays untouched when no handler is set, so the caller must
    // fill in a default before the call.
    void DoNeedPositionColor(int position, std::uint32_t& color) {
        if (OnNeedPositionColor) OnNeedPositionColor(this, position, color);
    }
    // Reports the change to the handler and stores nothing; ChangeSampleSelected is a separate
    // hook that is not called from here.
    void DoSampleSelectedChanged(int position, bool selected) {
        if (OnSampleSelectedChanged) OnSampleSelectedChanged(this, position, selected);
    }
    TSampleSelectedChangedEvent OnSampleSelectedChanged;
    TNeedPositionColorEvent OnNeedPositionColor;

private:
    Rtl::Intf<BaseModel::ISampleList> FSampleList, FActiveSamples;
    Rtl::Intf<BaseModel::IEMContainer> FContainer;
    bool FReadOnly = false;
};

} // namespace BaseViews
