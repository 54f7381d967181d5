/*
 * Keeps the quantification properties of a sample consistent when one of them changes, and checks
 * values arriving from the sample editor. A change notice is first narrowed to the receiver's own
 * sample and channel; a sample type then sets whether concentration and Cp range can be edited,
 * and a moved end of the range may drag the other. UpdateReadOnly reaches the same state by
 * looking the type up, without waiting for a notice. Units belong to the analysis and are handled
 * apart from this. The registrars at the end make the properties and columns known by class.
 */
#include "analysis/quantification/quant/impBaseQuantProperties.h"

#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
// The sample type columns in the header spell out the same text as their property name, so the two
// must change together.
const char* const SampleTypeName = "Quantification Sample Type";

// Characters of a UTF-8 text (continuation bytes not counted).
std::size_t CharacterCount(const std::string& text) {
    // Bytes whose top two bits are 10 continue a character and are skipped. "µg" is the three
    // bytes C2 B5 67; B5 is skipped, which gives 2.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The quantification sample type of the sample information's channel, or nil.
Intf<IQuantSampleTypeProperty> SampleTypeOf(ISampleInfo* info, std::int32_t channel) {
    // A missing sample, list or property, or a negative channel, ends in nil, so callers need only
    // one test.
    Intf<IPropertyList> list = info && channel >= 0 ? info->GetChannelProperties(channel) : nullptr;
    Intf<IProperty> property = list ? list->GetValues(SampleTypeName) : nullptr;
    return property ? Rtl::Supports<IQuantSampleTypeProperty>(property) : nullptr;
}
} // namespace

// The receiver comes in twice, once per interface, and neither may be nil. Only position and
// channel are compared, so the receiver's own change passes too; OtherEnd has to rule that out
// itself.
Intf<IProperty> SameSampleAndChannel(ISampleProperty* receiver, IChannelProperty* receiverChannel, IProperty* changed) {
    if (!changed) return nullptr;
    Intf<ISampleProperty> other = Rtl::Supports<ISampleProperty>(changed);
    Intf<IChannelProperty> channel = Rtl::Supports<IChannelProperty>(changed);
    if (!other || !channel || other->GetPosition() != receiver->GetPosition() ||
        channel->GetChannel() != receiverChannel->GetChannel())
        return nullptr;
    return Intf<IProperty>(changed);
}

// ---- TBaseQuantConcProperty

void TBaseQuantConcProperty::SetConcentration(double value) {
    // Refused before anything is stored, so the old concentration stays. Zero is accepted.
    if (value < 0)
        throw EEMException(NelkoFmt, "%f is not a valid Concentration", {value}, 7079, NelkoES_Warning);
    SetAsDouble(value);
}

void TBaseQuantConcProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TDoubleSampleROCapableChannelProperty::PropertyChanged(info, changed, isReplicate);
    Intf<IProperty> same = SameSampleAndChannel(this, this, changed);
    // A change of any other property leaves the read-only flag as it was.
    if (Intf<IQuantSampleTypeProperty> type = same ? Rtl::Supports<IQuantSampleTypeProperty>(same) : nullptr)
        SetReadOnly(type->GetSampleType() != qsStandard);
}

void TBaseQuantConcProperty::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TDoubleSampleROCapableChannelProperty::AfterLoad(reader, owner, version);
    // The switch is made on the property type rather than on this value, so it affects everything
    // that shares the type object.
    if (version < 2 && FPropertyType)
        if (Intf<ISamplePropertyType> type = Rtl::Supports<ISamplePropertyType>(FPropertyType))
            type->SetIsChannelProperty(true);
}

// ---- TQuantCpRangeProperty

void TQuantCpRangeProperty::ApplyDefault() {
    TIntegerROCapableSampleChannelProperty::ApplyDefault();
    // Writing the field directly bypasses SetCp, so the default flag, which is derived from the
    // value, is recomputed afterwards.
    FValue = 0;
    updateDefault();
}

void TQuantCpRangeProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TIntegerROCapableSampleChannelProperty::PropertyChanged(info, changed, isReplicate);
    Intf<IProperty> same = SameSampleAndChannel(this, this, changed);
    if (Intf<IQuantSampleTypeProperty> type = same ? Rtl::Supports<IQuantSampleTypeProperty>(same) : nullptr)
        SetReadOnly(isReadOnly(type->GetSampleType()));
}

void TQuantCpRangeProperty::UpdateReadOnly() {
    // A property not yet attached to experiment data or a sample has no type to look up, and even
    // the inherited update is skipped.
    if (!FExpData || FPosition == -1) return;
    TIntegerROCapableSampleChannelProperty::UpdateReadOnly();
    Intf<IAnlsAndSampleInfo> all = FExpData->GetAnlsAndSampleInfo();
    if (!all || FPosition < 0 || FPosition >= all->GetSampleInfoCount()) return;
    // Runs after the inherited update so that the sample type has the last word. If no type is
    // found, the inherited result stands.
    if (Intf<IQuantSampleTypeProperty> type = SampleTypeOf(all->GetSampleInfo(FPosition).get(), GetChannel()))
        SetReadOnly(isReadOnly(type->GetSampleType()));
}

Intf<IQuantCpRangeProperty> TQuantCpRangeProperty::OtherEnd(IProperty* changed) {
    Intf<IProperty> same = SameSampleAndChannel(this, this, changed);
    Intf<IQuantCpRangeProperty> other = same ? Rtl::Supports<IQuantCpRangeProperty>(same) : nullptr;
    // Both ends share one interface and can be told apart only by name. An equal name means the
    // property is hearing of its own change, which must not move it.
    if (!other || other->GetPropertyName() == GetPropertyName()) return nullptr;
    return other;
}

// With the low end at 30, a high end set to 25 brings the low end to 25. Equal ends no longer meet
// the condition, so the two can't keep pushing each other.
void TQuantCpLowProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TQuantCpRangeProperty::PropertyChanged(info, changed, isReplicate);
    if (Intf<IQuantCpRangeProperty> high = OtherEnd(changed))
        if (high->GetCp() < GetCp()) SetCp(std::max(high->GetCp(), GetMinValue()));
}

// Mirror of the low end. An unset high end counts as 0, so setting the low end to 20 raises it to
// 20. With the type's maximum of 45, a low end of 50 raises it only to 45.
void TQuantCpHighProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TQuantCpRangeProperty::PropertyChanged(info, changed, isReplicate);
    if (Intf<IQuantCpRangeProperty> low = OtherEnd(changed))
        if (GetCp() < low->GetCp()) SetCp(std::min(low->GetCp(), GetMaxValue()));
}

// SetCp doesn't clamp, so these limits matter to the two ends above when one follows the other.
void TCpRangePropertyType::AfterConstruction() {
    TIntegerSamplePropertyType::AfterConstruction();
    SetDefaultValue(0);
    SetMinValue(0);
    SetMaxValue(45);
}

// ---- TQuantUnitsProperty

void TQuantUnitsProperty::SetUnits(const std::string& value) {
    const std::string trimmed = Rtl::Trim(value);
    // Compared after trimming, so adding only blanks announces no change. " ng/ul " is kept as
    // "ng/ul" with five characters, while "copies/ul" has nine and is dropped.
    if (trimmed == FUnits || CharacterCount(trimmed) > static_cast<std::size_t>(GetMaxUnitsLength())) return;
    FUnits = trimmed;
    Modified(AsEMRoot(), "Units", mtUpdate);
}

void TQuantUnitsProperty::Assign(Rtl::TPersistent* source) {
    TExpDataProperty::Assign(source);
    // Copies the field directly, without the length check or the Modified notice of SetUnits. A
    // source of another class contributes only what the base class takes from it.
    if (auto* other = dynamic_cast<TQuantUnitsProperty*>(source)) FUnits = other->FUnits;
}

void TQuantUnitsProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TExpDataProperty::LoadFromStream(reader, owner, version);
    FUnits = reader->ReadString("Units", FUnits);
}

void TQuantUnitsProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TExpDataProperty::SaveToStream(writer, owner);
    writer->WriteString(FUnits, "Units");
}

// ---- Columns

void TQuantSEConcentrationImporter::DoImportSample(std::int32_t row, ISampleInfo* sample, const std::string& value,
                                                   std::int32_t channel) {
    // Only a standard lets an empty cell through to the inherited import. A missing sample or
    // sample type counts as no standard, and a cell with text skips this test.
    if (value.empty()) {
        Intf<IProperty> property = sample ? sample->PropertyByType(SampleTypeName, channel) : nullptr;
        Intf<IQuantSampleTypeProperty> type = property ? Rtl::Supports<IQuantSampleTypeProperty>(property) : nullptr;
        if (!type || type->GetSampleType() != qsStandard) return;
    }
    TChannelDoublePropertyImporter::DoImportSample(row, sample, value, channel);
}

bool TCyclingSECPrangeImporter::GoodIntValue(const std::string& text, std::int32_t& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    // Bad text is reported by the result instead of an exception, so use value only after true:
    // "12" gives 12, "12.5" gives false.
    return Rtl::TryStrToInt(text, value);
}

TColumnImportScore TCyclingSECPrangeImporter::DataValidityScore(const TColumnTexts& column) {
    // The first bad cell settles the score, and a column with no filled cells is good. Only the
    // number format is judged, not the range of 0 to 45.
    for (const std::string& cell : column) {
        std::int32_t value = 0;
        if (!cell.empty() && !GoodIntValue(cell, value)) return cisBad;
    }
    return cisGood;
}

namespace {
const Rtl::TClassRegistrar RegisterSampleType(TQuantSampleTypeProperty::StaticClass());
const Rtl::TClassRegistrar RegisterSampleTypeType(TQuantSampleTypePropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterConc(TBaseQuantConcProperty::StaticClass());
const Rtl::TClassRegistrar RegisterCpLow(TQuantCpLowProperty::StaticClass());
const Rtl::TClassRegistrar RegisterCpHigh(TQuantCpHighProperty::StaticClass());
const Rtl::TClassRegistrar RegisterCpType(TCpRangePropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterUnits(TQuantUnitsProperty::StaticClass());
// A new column class needs an entry here as well as its declaration in the header.
const Rtl::TClassRegistrar RegisterColumns[] = {
    Rtl::TClassRegistrar(TQuantSESampleTypeImporter::StaticClass()),
    Rtl::TClassRegistrar(TQuantSEConcentrationImporter::StaticClass()),
    Rtl::TClassRegistrar(TCyclingSECPhighImporter::StaticClass()),
    Rtl::TClassRegistrar(TCyclingSECPlowImporter::StaticClass()),
    Rtl::TClassRegistrar(TQuantSESampleTypeExporter::StaticClass()),
    Rtl::TClassRegistrar(TQuantSEConcentrationExporter::StaticClass()),
    Rtl::TClassRegistrar(TCyclingSECPhighExporter::StaticClass()),
    Rtl::TClassRegistrar(TCyclingSECPlowExporter::StaticClass()),
};
} // namespace

} // namespace QuantModel
