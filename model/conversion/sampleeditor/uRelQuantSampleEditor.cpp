/*
 * Implements the target sibling and the sample module for relative quantification and enters both
 * classes in the schema registry. The setters report a real change through Modified and stay
 * silent when the value is the same. A sample type given by name is first translated from the
 * older names and then resolved by the typed base class. Registration is tried once while the
 * program loads and can be repeated through EnsureRelQuantClasses, because the first attempt may
 * come before a registry exists.
 */
#include "model/conversion/sampleeditor/uRelQuantSampleEditor.h"

#include "foundation/framework/system/intSchema.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace SampleEditConversion {

void TRelQuantSampleSibling::SetSampleType(TRelQuantDataTypeOld value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
}

void TRelQuantSampleSibling::SetSampleTypeOrd(std::uint8_t value) {
    // A stored name that is no member arrives with all bits set: the sibling keeps its type rather than hold a
    // value outside its enumeration.
    if (value <= dtNone) SetSampleType(static_cast<TRelQuantDataTypeOld>(value));
}

// rtNegative needs an exact test because no prefix covers it. Other names go by their first five
// characters: rtTargetXyz gives dtTarget and rtRefXyz gives dtReference. A current name such as
// dtTarget comes back unchanged.
std::string TRelQuantSampleSibling::TranslateOldName(const std::string& name) {
    if (name == "rtTargetGeneric" || name == "rtNegative") return "dtTarget";
    if (name == "rtReferenceGeneric") return "dtReference";
    if (name.rfind("rtTar", 0) == 0) return "dtTarget";
    if (name.rfind("rtRef", 0) == 0) return "dtReference";
    return name;
}

void TRelQuantSampleSibling::SetSampleTypeName(const std::string& value) {
    TEMTypedTargetSibling::SetSampleTypeName(TranslateOldName(value));
}

void TRelQuantSampleSibling::DoClear(bool notify, bool deep) {
    TEMTypedTargetSibling::DoClear(notify, deep);
    // Written straight to the field, so this reset adds no change report of its own to what the
    // base does with notify.
    FSampleType = dtTarget;
}

void TRelQuantSampleModule::SetRefExpPath(const std::string& value) {
    if (value == FRefExpPath) return;
    FRefExpPath = value;
    Modified(AsEMRoot(), "RefExpID", mtUpdate);
}

void TRelQuantSampleModule::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSampleModule::LoadFromStream(reader, owner, version);
    // The present path is passed as the default, so a stream without RefExpID leaves it as it was.
    FRefExpPath = reader->ReadString("RefExpID", FRefExpPath);
}

void TRelQuantSampleModule::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSampleModule::SaveToStream(writer, owner);
    writer->WriteString(FRefExpPath, "RefExpID");
}

namespace {
void RegisterRelQuant() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(registry);
    // Lets the function run more than once: a class that is already listed is skipped. Without the
    // Impl interface nothing can be looked up and both classes are registered.
    auto known = [&](const char* name) { return impl && impl->GetClassList()->FindObjectClass(name); };
    if (!known("RelQuantTargetSibling"))
        registry->RegisterObjectClass("RelQuantTargetSibling", "Relative Quant Sample Target Sibling",
                                      &TRelQuantSampleSibling::StaticClass(), "Other", false, "");
    if (!known("RelQuantSampleModule"))
        registry->RegisterObjectClass("RelQuantSampleModule", "Relative Quant Sample Module",
                                      &TRelQuantSampleModule::StaticClass(), "Other", false, "");
    const char* const aliases[][2] = {{"RelQuantDcTargetSibling", "RelQuantTargetSibling"},
                                      {"RelQuantScSampleModule", "RelQuantSampleModule"}};
    for (const auto& alias : aliases)
        if (!impl || impl->GetAliasList()->IndexOfName(alias[0]) < 0) registry->RegisterObjectClassAlias(alias[0], alias[1]);
}
struct TRelQuantRegistration {
    TRelQuantRegistration() {
        try {
            RegisterRelQuant();
        } catch (const std::exception&) {
            // No schema registry yet: the conversion service registers them when it starts.
        }
    }
    // Runs at program end, when the registry may already be gone; an exception leaving a
    // destructor would terminate the process.
    ~TRelQuantRegistration() {
        try {
            SchemaRegistry()->UnregisterObjectClass("RelQuantSampleModule");
            SchemaRegistry()->UnregisterObjectClass("RelQuantTargetSibling");
        } catch (...) {
        }
    }
};
// Objects of one source file are built in this order and destroyed in reverse, so the class
// registrars exist before the schema names are entered and outlive their removal.
const Rtl::TClassRegistrar RegisterRelQuantSibling(TRelQuantSampleSibling::StaticClass());
const Rtl::TClassRegistrar RegisterRelQuantModule(TRelQuantSampleModule::StaticClass());
const TRelQuantRegistration RelQuantRegistration;
} // namespace

namespace impSampleEditor {
void EnsureRelQuantClasses() { RegisterRelQuant(); }
} // namespace impSampleEditor

} // namespace SampleEditConversion
