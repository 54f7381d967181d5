#pragma once
// The colour-compensation sibling (the calibration sample type, which the conversion reads as the dominant
// channel) and the colour-compensation sample module of the older sample editor.

#include "model/conversion/sampleeditor/impSampleEditor.h"

namespace SampleEditConversion {

// Declared for its identity; nothing here implements it.
struct IEMCCCTargetSiblingExt : Rtl::IInterface {
    TN_INTERFACE(IEMCCCTargetSiblingExt, "{5E0C2B7A-3D14-4F6B-9A21-7C8D0E1F2A34}");
};

class TCCCTargetSibling : public TEMTargetSibling, public IEMCCCTargetSibling {
    TN_CLASS(TCCCTargetSibling, TEMTargetSibling, IEMCCCTargetSibling)
    TN_FORWARD_IINTERFACE(TEMTargetSibling)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    static std::uint16_t StaticClassVersion() { return 3; }
    std::uint16_t GetSampleType() override { return FSampleType; }
    void SetSampleType(std::uint16_t value) override;
    void SetSampleTypeNoModify(std::uint16_t value) { FSampleType = value; }
    void AssignSimplePropsTo(IEMBaseSampleTarget* other) override;
    // "SampleType" as one of the calibration names ("cctF3", "F3", "Water" ...) or else as a number.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // The sample type of a stored calibration name; -1 for any other text.
    static std::int32_t SampleTypeOfName(const std::string& text);

private:
    std::uint16_t FSampleType = 0;
};

class TCCSampleModule : public TEMSampleModule {
    TN_CLASS(TCCSampleModule, TEMSampleModule)
};

} // namespace SampleEditConversion
