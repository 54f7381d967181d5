/*
 * Keeps the quantification data of a sample target: crossing point range, sensitivity,
 * concentration, concentration range and sample type, plus the units on the module. The target
 * classes build on one another, and each level calls its base before copying or streaming its own
 * values. Range setters pull the opposite bound along so that low does not exceed high, and
 * changing the sample type clears values that do not belong to the new type. Loading assigns
 * fields directly and so triggers neither effect.
 */
#include "model/conversion/sampleeditor/uQuantSampleEditor.h"

#include "model/uModelClassIds.h"
#include "platform/core/Format.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace SampleEditConversion {

namespace {
template <class I>
Intf<I> As(IEMBaseSampleTarget* other) {
    // Gives an empty pointer for a null target or an unsupported interface, so callers can test
    // the result alone.
    return other ? Rtl::Supports<I>(Intf<IEMBaseSampleTarget>(other)) : nullptr;
}
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
} // namespace

// ---- TEMCyclingTargetSibling

void TEMCyclingTargetSibling::SetCPRangeHigh(std::int32_t value) {
    if (value != FCPRangeHigh) {
        FCPRangeHigh = value;
        Modified(AsEMRoot(), "CPRangeHigh", mtUpdate);
    }
    // The new bound is stored before the other is pulled along, which ends the mutual calls. With
    // a range of 5 to 40, setting high to 3 calls SetCPRangeLow(3); the bounds are then equal and
    // neither setter calls on. Both changes are reported.
    if (FCPRangeHigh < FCPRangeLow) SetCPRangeLow(FCPRangeHigh);
}

void TEMCyclingTargetSibling::SetCPRangeLow(std::int32_t value) {
    if (value != FCPRangeLow) {
        FCPRangeLow = value;
        Modified(AsEMRoot(), "CPRangeLow", mtUpdate);
    }
    if (FCPRangeHigh < FCPRangeLow) SetCPRangeHigh(FCPRangeLow);
}

void TEMCyclingTargetSibling::SetAssaySensitivity(double value) {
    if (value == FAssaySensitivity) return;
    FAssaySensitivity = value;
    Modified(AsEMRoot(), "AssaySensitivity", mtUpdate);
}

void TEMCyclingTargetSibling::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    TEMTypedTargetSibling::AssignSimplePropsTo(other);
    if (Intf<IEMCyclingTargetSibling> cycling = As<IEMCyclingTargetSibling>(other)) {
        // With low first, a receiver at 0 to 0 given 10 to 20 goes to 10 to 10 and then to 10 to
        // 20. The receiver's setters may move the other bound in between, but the second call
        // settles it.
        cycling->SetCPRangeLow(FCPRangeLow);
        cycling->SetCPRangeHigh(FCPRangeHigh);
        cycling->SetAssaySensitivity(FAssaySensitivity);
    }
}

void TEMCyclingTargetSibling::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMTypedTargetSibling::LoadFromStream(reader, owner, version);
    // Fields are set without the setters, so the order of reading cannot make one bound drag the
    // other, and no change is reported.
    FCPRangeHigh = reader->ReadInteger("CPRangeHigh", FCPRangeHigh);
    FCPRangeLow = reader->ReadInteger("CPRangeLow", FCPRangeLow);
    FAssaySensitivity = reader->ReadDouble("AssaySensitivity", FAssaySensitivity);
}

void TEMCyclingTargetSibling::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMTypedTargetSibling::SaveToStream(writer, owner);
    writer->WriteInteger(FCPRangeHigh, "CPRangeHigh");
    writer->WriteInteger(FCPRangeLow, "CPRangeLow");
    writer->WriteDouble(FAssaySensitivity, "AssaySensitivity");
}

// ---- TBaseQuantTargetSibling

void TBaseQuantTargetSibling::SetConcentration(double value) {
    if (value == FConcentration) return;
    FConcentration = value;
    Modified(AsEMRoot(), "Concentration", mtUpdate);
}

void TBaseQuantTargetSibling::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    TEMCyclingTargetSibling::AssignSimplePropsTo(other);
    if (Intf<IBaseQuantTargetSibling> quant = As<IBaseQuantTargetSibling>(other)) quant->SetConcentration(FConcentration);
}

// ---- TQuantTargetSibling

void TQuantTargetSibling::SetConcRangeHigh(double value) {
    if (value != FConcRangeHigh) {
        FConcRangeHigh = value;
        Modified(AsEMRoot(), "ConcRangeHigh", mtUpdate);
    }
    // Lowering high below low takes low down with it; equal bounds are allowed and stop the
    // exchange.
    if (FConcRangeLow > FConcRangeHigh) SetConcRangeLow(FConcRangeHigh);
}

void TQuantTargetSibling::SetConcRangeLow(double value) {
    if (value != FConcRangeLow) {
        FConcRangeLow = value;
        Modified(AsEMRoot(), "ConcRangeLow", mtUpdate);
    }
    // The negated comparison is also true when a bound is NaN, so high then takes the value of
    // low. The exchange still ends, because the plain comparison in SetConcRangeHigh is false for
    // equal or NaN bounds.
    if (!(FConcRangeHigh >= FConcRangeLow)) SetConcRangeHigh(FConcRangeLow);
}

void TQuantTargetSibling::SetSampleType(TQuantSampleTypeOld value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
    // The type is already stored and reported here; now the values it does not use are reset.
    // Concentration and crossing point range survive only for qsStandard, the concentration range
    // only for qsPosCalibrator. Callers must therefore set the type before these values, or they
    // are lost. Each reset that alters a value sends its own notification.
    if (value != qsStandard) SetConcentration(0);
    if (value != qsPosCalibrator) {
        SetConcRangeLow(0);
        SetConcRangeHigh(0);
    }
    if (value != qsStandard) {
        SetCPRangeLow(0);
        SetCPRangeHigh(0);
    }
}

void TQuantTargetSibling::SetSampleTypeOrd(std::uint8_t value) {
    // Rejects ordinals above qsStandard before the cast, so a failed call neither changes the type
    // nor clears dependent values.
    if (value > qsStandard)
        throw EEMException(Core::Format("Invalid Sample Type ordinal value: %d!", {std::int32_t(value)}), 7116,
                           NelkoES_Warning);
    SetSampleType(static_cast<TQuantSampleTypeOld>(value));
}

std::string TQuantTargetSibling::TranslateOldName(const std::string& name) {
    std::string text = name;
    // Older prefixes are first brought to "aqst" and then mapped to the current names:
    // "mstPosControl" becomes "aqstPosControl" and then "qsPosCalibrator". The "ast" test cannot
    // catch the result of this step, since "aqst" does not begin with "ast".
    if (StartsWith(text, "mst")) text = "aqst" + text.substr(3);
    if (StartsWith(text, "ast")) {
        // These two names lack the "Control" ending the table below expects, so they are mapped
        // straight to the final name; "astStandard" takes the general route through
        // "aqstStandard".
        if (text == "astPositive")
            text = "qsPosCalibrator";
        else if (text == "astNegative")
            text = "qsNegative";
        else
            text = "aqst" + text.substr(3);
    }
    if (text == "aqstUnknown") return "qsUnknown";
    if (text == "aqstPosControl") return "qsPosCalibrator";
    if (text == "aqstNegControl") return "qsNegative";
    if (text == "aqstStandard") return "qsStandard";
    // Internal controls have no counterpart among the four quantification types and become
    // unknown.
    if (text == "aqstIntControl") return "qsUnknown";
    // Current names such as "qsStandard" pass through unchanged. An unrecognised old name comes
    // back with its prefix already rewritten, for example "mstOther" as "aqstOther".
    return text;
}

void TQuantTargetSibling::SetSampleTypeName(const std::string& value) {
    // Translation happens before the base class sees the text, so old and current names share one
    // path.
    TEMTypedTargetSibling::SetSampleTypeName(TranslateOldName(value));
}

void TQuantTargetSibling::ApplyOldSampleType(TTNSampleEnum value) {
    switch (value) {
    case lsUnknown: SetSampleType(qsUnknown); break;
    case lsStandard: SetSampleType(qsStandard); break;
    case lsNegative: SetSampleType(qsNegative); break;
    case lsPositive: SetSampleType(qsPosCalibrator); break;
    }
    // SetSampleType returns early when the type is unchanged and then clears nothing, so a
    // leftover concentration on a non-standard target is reset here.
    if (FSampleType != qsStandard) SetConcentration(0);
}

void TQuantTargetSibling::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    TBaseQuantTargetSibling::AssignSimplePropsTo(other);
    if (Intf<IQuantTargetSibling> quant = As<IQuantTargetSibling>(other)) {
        // Low goes before high for the same reason as the crossing point range in
        // TEMCyclingTargetSibling.
        quant->SetConcRangeLow(FConcRangeLow);
        quant->SetConcRangeHigh(FConcRangeHigh);
    }
}

void TQuantTargetSibling::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseQuantTargetSibling::LoadFromStream(reader, owner, version);
    // Concentration belongs to the base quant class but is streamed at this level, together with
    // the range. Direct assignment keeps loaded values independent of the sample type's clearing
    // rules.
    FConcentration = reader->ReadDouble("Concentration", FConcentration);
    FConcRangeHigh = reader->ReadDouble("ConcRangeHigh", FConcRangeHigh);
    FConcRangeLow = reader->ReadDouble("ConcRangeLow", FConcRangeLow);
}

void TQuantTargetSibling::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseQuantTargetSibling::SaveToStream(writer, owner);
    writer->WriteDouble(FConcentration, "Concentration");
    writer->WriteDouble(FConcRangeHigh, "ConcRangeHigh");
    writer->WriteDouble(FConcRangeLow, "ConcRangeLow");
}

// ---- TQuantSampleModule

void TQuantSampleModule::SetUnits(const std::string& value) {
    // Text longer than six bytes is ignored without an error and the old units stay: "copies"
    // fits, a seven-byte text does not.
    if (value == FUnits || value.size() > 6) return;
    FUnits = value;
    Modified(AsEMRoot(), "Units", mtUpdate);
}

void TQuantSampleModule::ApplyDefault() {
    TEMSampleModule::ApplyDefault();
    // Goes through the setter, so units that were set are reported as changed; DoClear below
    // empties the field directly instead.
    SetUnits("");
}

void TQuantSampleModule::DoClear(bool notify, bool deep) {
    TEMSampleModule::DoClear(notify, deep);
    FUnits.clear();
}

void TQuantSampleModule::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSampleModule::LoadFromStream(reader, owner, version);
    FUnits = reader->ReadString("Units", FUnits);
}

void TQuantSampleModule::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSampleModule::SaveToStream(writer, owner);
    writer->WriteString(FUnits, "Units");
}

namespace {
// Ordinals and display texts for conversion both ways; the numbers must follow the order of
// TQuantSampleTypeOld.
const Rtl::TIdentMapEntry QuantDescriptions[] = {
    {0, "Unknown"}, {1, "Positive Control"}, {2, "Negative Control"}, {3, "Standard"}};
const Rtl::TIntegerConstsRegistrar QuantTexts(
    Rtl::TypeInfo<TQuantSampleTypeOld>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, QuantDescriptions, std::size(QuantDescriptions));
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, QuantDescriptions, std::size(QuantDescriptions));
    });
const Rtl::TClassRegistrar RegisterQuantSibling(TQuantTargetSibling::StaticClass());
const Rtl::TClassRegistrar RegisterQuantModule(TQuantSampleModule::StaticClass());
// The schema names begin with "AbsQuant" and differ from the C++ class names, so renaming a class
// leaves these strings as they are.
const TModelClassIdsRegistrar QuantClassIds({
    {"AbsQuantTargetSibling", "Abs Quant Sample Target Sibling", "Other", &TQuantTargetSibling::StaticClass()},
    {"AbsQuantSampleModule", "Abs Quant SampleModule", "Other", &TQuantSampleModule::StaticClass()},
});
} // namespace

} // namespace SampleEditConversion
