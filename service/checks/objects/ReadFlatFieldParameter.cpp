/*
 * Judges the flat-field values of the detection filters against a table of standards chosen once,
 * at construction. ExecuteCheck fetches the filter set from the controller, publishes and traces
 * it, then hands it to CheckParameterRange, whose result becomes the verdict. The table counts
 * filters and parameters from 1 and the filter objects count from 0, hence the + 1 in the lookups.
 */
#include "service/checks/objects/ReadFlatFieldParameter.h"

#include "service/workbench/commands/CommandTable.h"

namespace CheckObjects {

using namespace CheckCore;

namespace {

constexpr int kFlatFieldFilters = 6;

std::string FlatFieldName(bool excitation) { return excitation ? "ExFlatfieldParam" : "EmFlatfieldParam"; }

} // namespace

TReadFlatFieldParameter::TReadFlatFieldParameter(int checkNumber) : TObjectCheck(checkNumber) {
    // The type must be settled before the table is built from it; unless both conditions hold it
    // stays FlatFieldVKTI.
    if (HasVKTIISoftwareVersion() && GetVKTFilterset() == kTN7IIFilterSet) FFlatFieldType = FlatFieldVKTII;
    FFlatFieldParameter = std::make_unique<TFlatFieldParameter>(FFlatFieldType);
}

// Called here because FFlatFieldParameter, which CheckParameterRange dereferences, is already
// destroyed when the base destructor runs.
TReadFlatFieldParameter::~TReadFlatFieldParameter() { EndWorker(); }

std::string TReadFlatFieldParameter::GetTraceMessage(const TVktFilter& filter) {
    std::string text;
    for (int k = 0; k < NumberOfFlatFieldParams; ++k) text += " " + std::to_string(filter.GetFlatFieldParam(k));
    return text;
}

bool TReadFlatFieldParameter::CheckParameterRange(const TVktFilters& filters) {
    const TFlatFieldParameter& table = *FFlatFieldParameter;
    bool atDefault = false;
    // One match among the six values is enough; it gives a single warning and leaves the result
    // alone.
    for (int k = 0; k < NumberOfFlatFieldParams; ++k)
        if (filters.GetExFilter(0).GetFlatFieldParam(k) == table.ExFlatfieldParam(1, k + 1)) atDefault = true;
    if (atDefault) AddTraceEntry(EC_WARNING, "One ore more of the basic flat field parameter have a default value.");

    bool result = true;
    // A filter the controller did not describe keeps -1 in every parameter, which no standard is: it fails.
    auto compare = [&](bool excitation, int f) {
        // The cast gives both branches the common base type, so the reference binds to the filter
        // itself.
        const TVktFilter& filter = excitation ? static_cast<const TVktFilter&>(filters.GetExFilter(f)) : filters.GetEmFilter(f);
        for (int k = 0; k < NumberOfFlatFieldParams; ++k) {
            const int measured = filter.GetFlatFieldParam(k);
            const int standard = excitation ? table.ExFlatfieldParam(f + 1, k + 1) : table.EmFlatfieldParam(f + 1, k + 1);
            if (measured == standard) continue;
            // Filter and parameter are both named from 1: f = 2, k = 3 on the excitation side
            // reads "ExFlatfieldParam34".
            AddTraceEntry(EC_ERROR, FlatFieldName(excitation) + std::to_string(f + 1) + std::to_string(k + 1) +
                                        " failed, measured " + std::to_string(measured) + " but should be " +
                                        std::to_string(standard));
            result = false;
        }
    };
    // Excitation starts at 1 because filter 0 was dealt with above; emission has no such
    // exception, so 30 + 36 values are judged.
    for (int f = 1; f < kFlatFieldFilters; ++f) compare(true, f);
    for (int f = 0; f < kFlatFieldFilters; ++f) compare(false, f);
    return result;
}

void TReadFlatFieldParameter::ExecuteCheck() {
    inherited::ExecuteCheck();
    bool passed = false;
    try {
        InitModules(false, false, false, false, false, false);
        const std::string filterSet = GetVKTFilterset();
        if (HasVKTIIEEPROM()) {
            const int structure = Command(Ctrl().CtrlDetectionControl(), "GetEEPROMStructureType", {}).Value("StructureID");
            Notify(OutputValueName(1), Rtl::Variant("Type " + std::to_string(structure) + " (" + filterSet + ")"));
        } else {
            Notify(OutputValueName(1), Rtl::Variant("Type 0 (" + filterSet + ")"));
        }
        TVktFilters& filters = GetFiltersFromController();
        Notify(&filters);
        for (int i = 0; i < filters.NumberOfExFilters(); ++i)
            AddTraceEntry(EC_INFORMATION, FlatFieldName(true) + std::to_string(i) + " : " + GetTraceMessage(filters.GetExFilter(i)));
        for (int i = 0; i < filters.NumberOfEmFilters(); ++i)
            AddTraceEntry(EC_INFORMATION, FlatFieldName(false) + std::to_string(i) + " : " + GetTraceMessage(filters.GetEmFilter(i)));
        passed = CheckParameterRange(filters);
    } catch (const TCheckAborted&) {
        // An abort leaves without a trace entry and without reaching CheckDone.
        throw;
    } catch (const std::exception& e) {
        // A command that failed ends the check failed instead of leaving it running without a verdict.
        AddTraceEntry(EC_ERROR, e.what());
    }
    // Still false when anything threw before the comparison returned.
    CheckDone(passed);
}

} // namespace CheckObjects
