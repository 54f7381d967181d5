#include "analysis/quantification/quant/impBaseQuantAnalysis.h"

#include "analysis/quantification/quant/impBaseQuantProperties.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"

#include <array>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
const std::array<Rtl::TIdentMapEntry, 4> SampleTypeTexts{{
    {qsUnknown, "Unknown"},
    {qsPosCalibrator, "Positive Control/Calibrator"},
    {qsNegative, "Negative Control"},
    {qsStandard, "Standard"},
}};

struct TPropertyRow {
    const char* Name;
    const char* PropertyClass;
    const char* TypeClass;
    bool Analysis;
};
const TPropertyRow PropertyRows[] = {
    {"Quantification Sample Type", "QuantSampleTypeProperty", "QuantSampleTypePropertyType", false},
    {"Concentration", "QuantConcProperty", "SamplePropType", false},
    {"Units", "QuantUnitsProp", "SamplePropType", true},
    {"Cp Low", "QuantCpLowProp", "QuantCpType", false},
    {"Cp High", "QuantCpHighProp", "QuantCpType", false},
};
} // namespace

void RegisterCommonClasses() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    registry->RegisterObjectClass("QuantSampleTypePropertyType", "Abs Quant Sample Type Property Type",
                                  &TQuantSampleTypePropertyType::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("QuantSampleTypeProperty", "Abs Quant Sample Type Property",
                                  &TQuantSampleTypeProperty::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("QuantConcProperty", "Quantification Concentration Property",
                                  &TBaseQuantConcProperty::StaticClass(), "Other", false, "");
}

void UnregisterCommonClasses() {
    if (Intf<ISchemaRegistry> registry = SchemaRegistry())
        for (const char* name : {"QuantSampleTypeProperty", "QuantConcProperty", "QuantSampleTypePropertyType"})
            registry->UnregisterObjectClass(name);
}

void RegisterCommonProperties() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    for (const TPropertyRow& row : PropertyRows) {
        Intf<ISamplePropertyType> type = schema->CreatePropertyType(row.PropertyClass, row.TypeClass);
        if (row.Analysis)
            schema->RegisterAnalysisProperty(QuantPropertyCategory, row.Name, type.get());
        else
            schema->RegisterSampleChannelProperty(QuantPropertyCategory, row.Name, type.get());
    }
}

void UnregisterCommonProperties() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    if (!schema) return;
    for (const char* name : {"Concentration", "Quantification Sample Type", "Cp Low", "Cp High"})
        schema->UnregisterSampleChannelProperty(QuantPropertyCategory, name);
    schema->UnregisterAnalysisProperty(QuantPropertyCategory, "Units");
}

namespace {
const Rtl::TIntegerConstsRegistrar SampleTypeTextsRegistrar(
    Rtl::TypeInfo<TQuantSampleType>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, SampleTypeTexts.data(), SampleTypeTexts.size());
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, SampleTypeTexts.data(), SampleTypeTexts.size());
    });
const TModelClassIdsRegistrar QuantPropertyClassIds({
    {"QuantUnitsProp", "QuantUnitsProp", "Other", &TQuantUnitsProperty::StaticClass()},
    {"QuantCpHighProp", "QuantCpHighProp", "Other", &TQuantCpHighProperty::StaticClass()},
    {"QuantCpLowProp", "QuantCpLowProp", "Other", &TQuantCpLowProperty::StaticClass()},
    {"QuantCpType", "QuantCpType", "Other", &TCpRangePropertyType::StaticClass()},
});
} // namespace

bool ValidEfficiency(double efficiency) { return efficiency > 1 && efficiency < 3; }

bool ValidEfficiency(double efficiency, std::string& message) {
    message.clear();
    if (ValidEfficiency(efficiency)) return true;
    message = "Efficiency must be greater than 1 and less than 3.";
    return false;
}

} // namespace QuantModel
