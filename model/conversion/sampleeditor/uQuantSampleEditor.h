/*
 * Holds the absolute-quantification settings of a target in the older sample editor, and the
 * concentration units of the sample. The target classes form a chain: the first adds a CP range
 * and an assay sensitivity, the next a concentration, the last a sample type and a concentration
 * range. Each level implements its own interface and forwards the base interface to its parent, so
 * one object answers for the whole chain. Getters return the fields directly, while changes go
 * through virtual setters, so a descendant's rules also hold for calls made through an interface.
 */
#pragma once
// The absolute-quantification sibling chain of the older sample editor (cycling, base quantification,
// quantification) and its sample module with the units.

#include "model/conversion/sampleeditor/impSampleEditor.h"

namespace SampleEditConversion {

class TEMCyclingTargetSibling : public TEMTypedTargetSibling, public IEMCyclingTargetSibling {
    TN_CLASS(TEMCyclingTargetSibling, TEMTypedTargetSibling, IEMCyclingTargetSibling)
    TN_FORWARD_IINTERFACE(TEMTypedTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::int32_t GetCPRangeHigh() override { return FCPRangeHigh; }
    std::int32_t GetCPRangeLow() override { return FCPRangeLow; }
    double GetAssaySensitivity() override { return FAssaySensitivity; }
    // The range stays ordered: the other end follows.
    void SetCPRangeHigh(std::int32_t value) override;
    void SetCPRangeLow(std::int32_t value) override;
    void SetAssaySensitivity(double value) override;
    void AssignSimplePropsTo(IEMBaseSampleTarget* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    std::int32_t FCPRangeHigh = 0;
    std::int32_t FCPRangeLow = 0;
    double FAssaySensitivity = 0;
};

// Also implements IEMConcentrationTarget, so code that knows just that interface can set a
// concentration. The class declares no stream methods, so a plain instance streams through those
// of the cycling sibling.
class TBaseQuantTargetSibling : public TEMCyclingTargetSibling,
                                public IBaseQuantTargetSibling,
                                public IEMConcentrationTarget {
    TN_CLASS(TBaseQuantTargetSibling, TEMCyclingTargetSibling, IBaseQuantTargetSibling, IEMConcentrationTarget)
    TN_FORWARD_IINTERFACE(TEMCyclingTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    double GetConcentration() override { return FConcentration; }
    void SetConcentration(double value) override;
    // Goes through the virtual setter instead of the field, so both interfaces follow the same
    // rules and a descendant's override takes effect.
    void ApplyConcentration(double value) override { SetConcentration(value); }
    void AssignSimplePropsTo(IEMBaseSampleTarget* other) override;

protected:
    double FConcentration = 0;
};

// The sample type can be reached as an enumeration member, an ordinal or a name, with the one
// field FSampleType behind the getters.
class TQuantTargetSibling : public TBaseQuantTargetSibling, public IQuantTargetSibling {
    TN_CLASS(TQuantTargetSibling, TBaseQuantTargetSibling, IQuantTargetSibling)
    TN_FORWARD_IINTERFACE(TBaseQuantTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    double GetConcRangeHigh() override { return FConcRangeHigh; }
    double GetConcRangeLow() override { return FConcRangeLow; }
    TQuantSampleTypeOld GetSampleType() override { return FSampleType; }
    void SetConcRangeHigh(double value) override;
    void SetConcRangeLow(double value) override;
    // Only a standard keeps a concentration and a CP range, only a positive calibrator a concentration range.
    void SetSampleType(TQuantSampleTypeOld value) override;
    // The enumeration converts to its ordinal without a cast; the way back needs the range check
    // in the setter.
    std::uint8_t GetSampleTypeOrd() override { return FSampleType; }
    // Above qsStandard: EEMException 7116.
    void SetSampleTypeOrd(std::uint8_t value) override;
    // Must name the same enumeration as FSampleType, or ordinals and names would be matched
    // against the wrong members.
    const Rtl::TTypeInfo* GetSampleTypeInfo() override { return Rtl::TypeInfo<TQuantSampleTypeOld>(); }
    // Older type names are translated first.
    void SetSampleTypeName(const std::string& value) override;
    void ApplyOldSampleType(TTNSampleEnum value) override;
    void AssignSimplePropsTo(IEMBaseSampleTarget* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The current member name of an older quantification sample-type name.
    static std::string TranslateOldName(const std::string& name);

private:
    TQuantSampleTypeOld FSampleType = qsUnknown;
    double FConcRangeHigh = 0;
    double FConcRangeLow = 0;
};

class TQuantSampleModule : public TEMSampleModule, public IQuantSampleModule {
    TN_CLASS(TQuantSampleModule, TEMSampleModule, IQuantSampleModule)
    TN_FORWARD_IINTERFACE(TEMSampleModule)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string GetUnits() override { return FUnits; }
    // A text longer than six characters is ignored.
    void SetUnits(const std::string& value) override;
    // Must stay equal to the limit that SetUnits applies, since callers read it, also as the
    // published MaxUnitsLength, to learn how long a text may be.
    std::int32_t GetMaxUnitsLength() override { return 6; }
    void ApplyDefault() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::string FUnits;
};

} // namespace SampleEditConversion
