#pragma once
// The relative-quantification sample properties: per sample and channel the target type (target, reference or
// unassigned) and the efficiency, both kept equal over the samples of one channel that share a target name; the
// combined column that shows and edits target type and quantification sample type in one value; and the
// reference experiment's subset and program of an analysis with an external reference.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleProperty.h"

#include <string>

namespace RelQuantModel {

// The sample properties' category (the analysis class name) under which RegisterRelQuantProperties files them.
inline constexpr const char* RelQuantPropertyCategory = "TRelQuantAnalysis";

// "Target Type", "Efficiency" and the combined column "Combined Sample and Target Type" as sample-channel properties;
// the service registers them while it is loaded.
void RegisterRelQuantProperties();
void UnregisterRelQuantProperties();
inline constexpr const char* CombinedColumnName = "Combined Sample and Target Type";

class TRelQuantTargetTypeProperty : public BaseModel::TEnumSampleChannelProperty, public IRelQuantTargetTypeProperty {
    TN_CLASS(TRelQuantTargetTypeProperty, BaseModel::TEnumSampleChannelProperty, IRelQuantTargetTypeProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TEnumSampleChannelProperty)
public:
    TRelQuantDataType GetTargetType() override { return static_cast<TRelQuantDataType>(GetOrdinal()); }
    void SetTargetType(TRelQuantDataType value) override { SetAsOrdinal(value); }
    std::int32_t GetDefaultOrdinal() override { return dtNone; }
    std::string GetPropertyName() override { return "TargetType"; }
    bool GetWantPropertyChangedNotification() override { return true; }
    bool GetWantsOnlyOwnGroupChanges() override { return true; }
    // Takes the target's value when the own target name changes.
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
    // A changed value goes to the other samples of this channel that share the target name.
    void Modified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;
};

class TRelQuantTargetTypePropertyType : public BaseModel::TEnumSamplePropertyType {
    TN_CLASS(TRelQuantTargetTypePropertyType, BaseModel::TEnumSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TRelQuantDataType>(); }
};

class TRelQuantEfficiencyProperty : public BaseModel::TDoubleSampleChannelProperty, public IRelQuantEfficiencyProperty {
    TN_CLASS(TRelQuantEfficiencyProperty, BaseModel::TDoubleSampleChannelProperty, IRelQuantEfficiencyProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TDoubleSampleChannelProperty)
public:
    double GetEfficiency() override { return GetAsDouble(); }
    void SetEfficiency(double value) override { SetAsDouble(value); }
    double GetDefaultDouble() override { return 2.0; }
    BaseModel::TZdFormatType GetFormatType() override { return BaseModel::zdfEfficiency; }
    std::string GetPropertyName() override { return "Efficiency"; }
    // The double check, then the efficiency range.
    bool IsValidDouble(double value, std::string& message) override;
    bool GetWantPropertyChangedNotification() override { return true; }
    bool GetWantsOnlyOwnGroupChanges() override { return true; }
    // Takes the target's value when the own target name changes; an emptied target name of this sample and
    // channel brings back 2.0.
    void PropertyChanged(BaseModel::ISampleInfo* info, BaseModel::IProperty* changed, bool isReplicate) override;
    // A changed value goes to the other samples of this channel that share the target name.
    void Modified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;
};

// The combined column: 4 x target type + quantification sample type of the same sample and channel, read and
// written through those two properties on every access.
class TRelQuantSampleTargetTypeProperty : public BaseModel::TSampleProperty,
                                          public IRelQuantSampleTargetTypeProperty,
                                          public BaseModel::IChannelProperty,
                                          public BaseModel::IColorAwareProperty {
    TN_CLASS(TRelQuantSampleTargetTypeProperty, BaseModel::TSampleProperty, IRelQuantSampleTargetTypeProperty,
             BaseModel::IChannelProperty, BaseModel::IColorAwareProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleProperty)
public:
    void Constructed() override;
    TRelQuantSampleTargetType GetSampleTargetType() override;
    std::int32_t GetChannel() override;
    void SetChannel(std::int32_t channel) override;
    std::int32_t GetColor() override;
    bool GetIsDefault() override { return false; }
    void updateDefault() override { FIsDefault = false; }
    std::string GetAsString() override { return SampleTargetTypeDescription(GetSampleTargetType()); }
    // Rtl::Exception for a text that is none of the twelve descriptions; nothing is changed then.
    void SetAsString(const std::string& text) override;
    bool IsValidString(const std::string& text, std::string& message) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<BaseModel::ISampleInfo> OwnSample();
    Rtl::Intf<BaseModel::IChannelProperty> FChannelProperty;
};

class TRelQuantSampleTargetPropertyType : public BaseModel::TSamplePropertyType, public BaseModel::IEnumPropertyType {
    TN_CLASS(TRelQuantSampleTargetPropertyType, BaseModel::TSamplePropertyType, BaseModel::IEnumPropertyType)
    TN_FORWARD_IINTERFACE(BaseModel::TSamplePropertyType)
public:
    Rtl::PTypeInfo GetEnumTypeInfo() override { return Rtl::TypeInfo<TRelQuantSampleTargetType>(); }
    std::int32_t GetCount() override { return SampleTargetTypeCount; }
    std::string GetDescriptions(std::int32_t index) override { return SampleTargetTypeDescription(index); }
    std::string OrdToDescription(std::int32_t ordinal) override { return SampleTargetTypeDescription(ordinal); }
    // Exact descriptions; -1 for any other text.
    std::int32_t DescriptionToOrd(const std::string& text) override;
    bool HasDescription(const std::string& text) override { return DescriptionToOrd(text) >= 0; }
    void DescriptionsToStrings(Rtl::TStrings* list) override;
    std::int32_t GetColors(std::int32_t index) override;
    std::int32_t OrdToColor(std::int32_t ordinal) override { return GetColors(ordinal); }
    // Equivalent to the two columns it combines.
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
};

class TRelQuantExtRefProperty : public AnalysisModel::TExtExpProperty, public IRelQuantExtRefProperty {
    TN_CLASS(TRelQuantExtRefProperty, AnalysisModel::TExtExpProperty, IRelQuantExtRefProperty)
    TN_FORWARD_IINTERFACE(AnalysisModel::TExtExpProperty)
public:
    std::int32_t GetExtExpProgNo() override { return FExtExpProgNo; }
    std::string GetExtExpSubset() override { return FExtExpSubset; }
    // Each announces a change ("RefExpProg", "RefExpSubset") only when the value differs.
    void SetExtExpProgNo(std::int32_t value) override;
    void SetExtExpSubset(const std::string& value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::string FExtExpSubset;
    std::int32_t FExtExpProgNo = -1;
};

} // namespace RelQuantModel
