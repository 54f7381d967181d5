#pragma once
// What the grouping analyses share: the grouping sample type with its display texts, the per-sample grouping
// sample type and genotype properties with their property types, the group object, the filter controller whose
// items are the groups, and the titles of the two sample-editor columns.

#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/impZDAnalysis.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleProperty.h"

#include <cstdint>
#include <string>

namespace AnalysisModel {

enum TGroupingSampleType : std::uint8_t { mstUnknown, mstPosControl, mstNegControl, mstMeltStd };
TN_ENUM_TYPEINFO(TGroupingSampleType, "TGroupingSampleType", {"mstUnknown", "mstPosControl", "mstNegControl", "mstMeltStd"});

// A group (genotype) is a named model object; the interface marks it as one.
struct IGroupingGroup : Rtl::IInterface {
    TN_INTERFACE(IGroupingGroup, "{7E2B9C41-D3A5-4F68-8B17-C40E5A926D83}");
};

struct IGroupingSampleTypeProperty : Rtl::IInterface {
    TN_INTERFACE(IGroupingSampleTypeProperty, "{C1F84E26-9A3B-4D70-B5E2-6D09F3A8B147}");
    virtual TGroupingSampleType GetSampleType() = 0;
    virtual void SetSampleType(TGroupingSampleType value) = 0;
};

struct IGenotypeSampleProperty : Rtl::IInterface {
    TN_INTERFACE(IGenotypeSampleProperty, "{0A5D7F92-4E1C-4B36-9C88-F2B6E1D04A59}");
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& value) = 0;
};

struct IGroupingFilterController : virtual IAnalysisFilterController {
    TN_INTERFACE(IGroupingFilterController, "{B84C2E07-61F9-4A3D-8E50-93D7A1C6F2B4}");
    virtual Rtl::Intf<BaseModel::IEMList> GetGroups() = 0;
    virtual void SetGroups(BaseModel::IEMList* groups) = 0;
};

class TGroupingGroup : public BaseModel::TEMNamedObject, public IGroupingGroup {
    TN_CLASS(TGroupingGroup, BaseModel::TEMNamedObject, IGroupingGroup)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
};

class TGroupingSampleTypePropertyType : public BaseModel::TEnumSamplePropertyType {
    TN_CLASS(TGroupingSampleTypePropertyType, BaseModel::TEnumSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TGroupingSampleType>(); }
};

// The sample types without the positive control, each keeping the colour it has in the full list.
class TGroupingSampleTypeNoPosPropertyType : public TGroupingSampleTypePropertyType {
    TN_CLASS(TGroupingSampleTypeNoPosPropertyType, TGroupingSampleTypePropertyType)
protected:
    void InitProperties(Rtl::TStringList* descriptions, std::vector<std::int32_t>& colors) override;
};

class TGroupingSampleTypeProperty : public BaseModel::TEnumSampleProperty, public IGroupingSampleTypeProperty {
    TN_CLASS(TGroupingSampleTypeProperty, BaseModel::TEnumSampleProperty, IGroupingSampleTypeProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TEnumSampleProperty)
public:
    TGroupingSampleType GetSampleType() override { return static_cast<TGroupingSampleType>(GetOrdinal()); }
    void SetSampleType(TGroupingSampleType value) override { SetAsOrdinal(value); }
    void ApplyDefault() override;
    std::string GetPropertyName() override { return "GroupSampleType"; }
};

class TGenotypeSampleProperty : public BaseModel::TTextProperty, public IGenotypeSampleProperty {
    TN_CLASS(TGenotypeSampleProperty, BaseModel::TTextProperty, IGenotypeSampleProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TTextProperty)
public:
    std::string GetText() override { return TTextProperty::GetText(); }
    void SetText(const std::string& value) override { TTextProperty::SetText(value); }
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ApplyDefault() override;
    std::string GetAsString() override { return FGenotypeReadOnly ? std::string() : TTextProperty::GetText(); }
    bool GetReadOnly() override { return FGenotypeReadOnly; }
    void SetReadOnly(bool value);
    bool GetWantPropertyChangedNotification() override { return true; }
    // Editable only while the sample of its own analysis is a positive control or a melting standard.
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
    std::string GetPropertyName() override { return "Genotype"; }

private:
    bool FGenotypeReadOnly = true;
};

class TGroupingFilterController : public TBaseFilterController, public virtual IGroupingFilterController {
    TN_CLASS(TGroupingFilterController, TBaseFilterController, IGroupingFilterController)
    TN_FORWARD_IINTERFACE(TBaseFilterController)
public:
    ~TGroupingFilterController() override;
    Rtl::Intf<BaseModel::IEMList> GetGroups() override { return FGroups; }
    void SetGroups(BaseModel::IEMList* groups) override;

protected:
    void AnalysisChanged() override;
    virtual void GroupsChanged();
    virtual void GroupsChanging();

private:
    void updateUniqueGenotypes();
    void handleGroupChanges(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                            BaseModel::TModificationType type);
    BaseModel::TModificationEvent GroupHandler() {
        return BaseModel::TModificationEvent::Bind<&TGroupingFilterController::handleGroupChanges>(this);
    }
    Rtl::Intf<BaseModel::IEMList> FGroups;
};

// The sample-editor columns; the prefix is the analysis type's column prefix.
class TGroupingSESampleTypeExporter : public BaseModel::TPropertyBaseExporter, public IColumnPrefixAware {
    TN_CLASS(TGroupingSESampleTypeExporter, BaseModel::TPropertyBaseExporter, IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TPropertyBaseExporter)
public:
    std::string GetColumnName() override { return FColumnPrefix + ":Sample Type"; }
    std::string GetColumnPrefix() override { return FColumnPrefix; }
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }

private:
    std::string FColumnPrefix;
};

class TGroupingSEGenotypeExporter : public BaseModel::TPropertyBaseExporter, public IColumnPrefixAware {
    TN_CLASS(TGroupingSEGenotypeExporter, BaseModel::TPropertyBaseExporter, IColumnPrefixAware)
    TN_FORWARD_IINTERFACE(BaseModel::TPropertyBaseExporter)
public:
    std::string GetColumnName() override { return FColumnPrefix + ":Genotype"; }
    std::string GetColumnPrefix() override { return FColumnPrefix; }
    void SetColumnPrefix(const std::string& value) override { FColumnPrefix = value; }

private:
    std::string FColumnPrefix;
};

// The display texts of the sample types and the five shared classes in the schema registry (counted, so the
// grouping analyses register them again from their own registration).
void RegisterCommonClasses();
void UnregisterCommonClasses();

} // namespace AnalysisModel
