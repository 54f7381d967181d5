/*
 * Holds the genotype and sample type of a grouping target and makes the grouping classes known to
 * the schema registry. Setters store a changed value and then report it, and the ordinal and
 * old-enum entry points both end in SetSampleType, so notification happens in one place. Schema
 * registration runs from a static object at start-up and can be repeated through
 * EnsureGroupingClasses, because names already present are skipped. The same static object removes
 * the class names again at shutdown.
 */
#include "model/conversion/sampleeditor/uGroupingSampleEditor.h"

#include "foundation/framework/system/intSchema.h"
#include "platform/core/Format.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace SampleEditConversion {

void TGroupingTargetSibling::SetGenotype(const std::string& value) {
    if (value == FGenotype) return;
    FGenotype = value;
    Modified(AsEMRoot(), "Genotype", mtUpdate);
}

void TGroupingTargetSibling::SetSampleType(TGroupingSampleTypeOld value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
}

void TGroupingTargetSibling::SetSampleTypeOrd(std::uint8_t value) {
    // The range check comes before the cast, so a number above mstMeltStd raises the exception and
    // leaves the stored type untouched.
    if (value > mstMeltStd)
        throw EEMException(Core::Format("Invalid Sample Type ordinal value: %d!", {std::int32_t(value)}), 7115,
                           NelkoES_Warning);
    SetSampleType(static_cast<TGroupingSampleTypeOld>(value));
}

void TGroupingTargetSibling::ApplyOldSampleType(TTNSampleEnum value) {
    // The older four-value enum is mapped case by case, since its order need not match the
    // grouping enum. A value outside the four cases changes nothing.
    switch (value) {
    case lsUnknown: SetSampleType(mstUnknown); break;
    case lsStandard: SetSampleType(mstMeltStd); break;
    case lsNegative: SetSampleType(mstNegControl); break;
    case lsPositive: SetSampleType(mstPosControl); break;
    }
}

void TGroupingTargetSibling::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    TEMTypedTargetSibling::AssignSimplePropsTo(other);
    // This level adds the genotype to what the base class copies; a null receiver or one without
    // the grouping interface gets just the base part.
    if (Intf<IGroupingTargetSibling> grouping =
            other ? Rtl::Supports<IGroupingTargetSibling>(Intf<IEMBaseSampleTarget>(other)) : nullptr)
        grouping->SetGenotype(FGenotype);
}

void TGroupingTargetSibling::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMTypedTargetSibling::LoadFromStream(reader, owner, version);
    // Assigned directly, so loading raises no "Genotype" notification from here; the current value
    // is the default handed to the reader.
    FGenotype = reader->ReadString("Genotype", FGenotype);
}

void TGroupingTargetSibling::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMTypedTargetSibling::SaveToStream(writer, owner);
    writer->WriteString(FGenotype, "Genotype");
}

namespace {
// Display texts keyed by the enum's ordinal and used in both directions below, so "Melting
// Standard" converts to 3 and 3 back to the text. Reordering the enum means renumbering this
// table.
const Rtl::TIdentMapEntry GroupingDescriptions[] = {
    {0, "Unknown"}, {1, "Positive Control"}, {2, "Negative Control"}, {3, "Melting Standard"}};
const Rtl::TIntegerConstsRegistrar GroupingTexts(
    Rtl::TypeInfo<TGroupingSampleTypeOld>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, GroupingDescriptions, std::size(GroupingDescriptions));
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, GroupingDescriptions, std::size(GroupingDescriptions));
    });

// May run more than once: each name is looked up first and registered only if absent. The lookup
// needs the implementation interface; without it every name counts as unknown and registration is
// attempted.
void RegisterGrouping() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(registry);
    auto known = [&](const char* name) { return impl && impl->GetClassList()->FindObjectClass(name); };
    if (!known("MeltTargetSibling"))
        registry->RegisterObjectClass("MeltTargetSibling", "Melt Sample Target Sibling",
                                      &TGroupingTargetSibling::StaticClass(), "Other", false, "");
    if (!known("MutDetectSampleModule"))
        registry->RegisterObjectClass("MutDetectSampleModule", "MeltGeno SampleModule",
                                      &TEMGroupingSampleModule::StaticClass(), "Other", false, "");
    // Both module names create the same class, so a document using either one gets a
    // TEMGroupingSampleModule.
    if (!known("ScanningSampleModule"))
        registry->RegisterObjectClass("ScanningSampleModule", "Scanning SampleModule",
                                      &TEMGroupingSampleModule::StaticClass(), "Other", false, "");
    // The alias leads to "ScanningSampleModule", which is why that class is registered before it.
    // A negative index means the alias is not in the list yet.
    if (!impl || impl->GetAliasList()->IndexOfName("GroupingSampleModule") < 0)
        registry->RegisterObjectClassAlias("GroupingSampleModule", "ScanningSampleModule");
}
struct TGroupingRegistration {
    TGroupingRegistration() {
        // An exception leaving the constructor of a static object would end the program, so it is
        // caught here and start-up continues.
        try {
            RegisterGrouping();
        } catch (const std::exception&) {
            // No schema registry yet: the conversion service registers them when it starts.
        }
    }
    ~TGroupingRegistration() {
        // Destructors are implicitly noexcept, so anything escaping from the registry at shutdown
        // would terminate the process.
        try {
            for (const char* name : {"ScanningSampleModule", "MutDetectSampleModule", "MeltTargetSibling"})
                SchemaRegistry()->UnregisterObjectClass(name);
        } catch (...) {
        }
    }
};
const Rtl::TClassRegistrar RegisterGroupingSibling(TGroupingTargetSibling::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingModule(TEMGroupingSampleModule::StaticClass());
// Declared after the two class registrars: statics in one source file are built in order and
// destroyed in reverse, so the schema names are removed while those registrars still exist.
const TGroupingRegistration GroupingRegistration;
} // namespace

namespace impSampleEditor {
// Gives code outside this source file a way to reach the registration in the unnamed namespace.
// Unlike the static object, it lets exceptions through to the caller.
void EnsureGroupingClasses() { RegisterGrouping(); }
} // namespace impSampleEditor

} // namespace SampleEditConversion
