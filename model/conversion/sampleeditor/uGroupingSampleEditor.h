/*
 * Declares a sample target that adds a genotype and its own sample type enum to the typed sibling,
 * and a module class that serves the grouping documents. The type can be read and set as an enum
 * value or as an ordinal, and both views share one field.
 */
#pragma once
// The grouping sibling (melt genotyping and gene scanning) and the grouping sample module of the older sample
// editor.

#include "model/conversion/sampleeditor/impSampleEditor.h"

namespace SampleEditConversion {

class TGroupingTargetSibling : public TEMTypedTargetSibling, public IGroupingTargetSibling {
    TN_CLASS(TGroupingTargetSibling, TEMTypedTargetSibling, IGroupingTargetSibling)
    TN_FORWARD_IINTERFACE(TEMTypedTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string GetGenotype() override { return FGenotype; }
    TGroupingSampleTypeOld GetSampleType() override { return FSampleType; }
    void SetGenotype(const std::string& value) override;
    void SetSampleType(TGroupingSampleTypeOld value) override;
    std::uint8_t GetSampleTypeOrd() override { return FSampleType; }
    // Above mstMeltStd: EEMException 7115.
    void SetSampleTypeOrd(std::uint8_t value) override;
    // Hands out the enum's type information, the same key under which the source file registers
    // the display texts.
    const Rtl::TTypeInfo* GetSampleTypeInfo() override { return Rtl::TypeInfo<TGroupingSampleTypeOld>(); }
    void ApplyOldSampleType(TTNSampleEnum value) override;
    void AssignSimplePropsTo(IEMBaseSampleTarget* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // A new target starts as unknown with an empty genotype, and these also serve as the defaults
    // on a first load.
    TGroupingSampleTypeOld FSampleType = mstUnknown;
    std::string FGenotype;
};

// Adds no state of its own; its behaviour comes from TEMSampleModule, and the interface marks it
// as a grouping module.
class TEMGroupingSampleModule : public TEMSampleModule, public IGroupingSampleModule {
    TN_CLASS(TEMGroupingSampleModule, TEMSampleModule, IGroupingSampleModule)
    TN_FORWARD_IINTERFACE(TEMSampleModule)
};

} // namespace SampleEditConversion
