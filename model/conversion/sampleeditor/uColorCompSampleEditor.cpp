/*
 * Keeps a calibration sample type on a sample target and carries it through change notification,
 * copying and streaming. The setter reports a change only when the value differs, while loading
 * writes the field directly once the base class has read its own part. Copying goes through the
 * receiver's setter, so the receiver reports its own change. Registrars at the end announce both
 * classes during static initialisation.
 */
#include "model/conversion/sampleeditor/uColorCompSampleEditor.h"

#include "model/uModelClassIds.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace SampleEditConversion {

void TCCCTargetSibling::SetSampleType(std::uint16_t value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
}

void TCCCTargetSibling::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    TEMTargetSibling::AssignSimplePropsTo(other);
    // A null receiver, or one without this interface, gives an empty pointer and the sample type
    // is not passed on.
    if (Intf<IEMCCCTargetSibling> cc = other ? Rtl::Supports<IEMCCCTargetSibling>(Intf<IEMBaseSampleTarget>(other)) : nullptr)
        cc->SetSampleType(FSampleType);
}

std::int32_t TCCCTargetSibling::SampleTypeOfName(const std::string& text) {
    static const char* const names[] = {"cctWater", "cctF1", "cctF2", "cctF3", "cctF4", "cctF5", "cctF6",
                                        "Water",    "F1",    "F2",    "F3",    "F4",    "F5",    "F6"};
    // Both halves of the table hold the seven types in the same order, so the remainder is the
    // type: "cctF3" at index 3 and "F3" at index 10 both give 3. New names must keep the halves
    // aligned.
    for (std::int32_t p = 0; p < 14; ++p)
        if (text == names[p]) return p % 7;
    return -1;
}

void TCCCTargetSibling::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMTargetSibling::LoadFromStream(reader, owner, version);
    // Text outside the name table gives -1, and the same key is then read as a number with the
    // current value as default. Saving writes the number, so a loaded "F3" is stored again as 3.
    const std::int32_t named = SampleTypeOfName(reader->ReadString("SampleType", ""));
    if (named >= 0)
        FSampleType = static_cast<std::uint16_t>(named);
    else
        FSampleType = reader->ReadWord("SampleType", FSampleType);
}

void TCCCTargetSibling::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMTargetSibling::SaveToStream(writer, owner);
    writer->WriteWord(FSampleType, "SampleType");
}

namespace {
const Rtl::TClassRegistrar RegisterCCSibling(TCCCTargetSibling::StaticClass());
const Rtl::TClassRegistrar RegisterCCModule(TCCSampleModule::StaticClass());
const TModelClassIdsRegistrar ColorCompClassIds({
    {"CCCTargetSibling", "Color Compensation Calibration Sample Target", "Other", &TCCCTargetSibling::StaticClass()},
    {"CCSampleModule", "Color Compensation SampleModule", "Other", &TCCSampleModule::StaticClass()},
});
} // namespace

} // namespace SampleEditConversion
