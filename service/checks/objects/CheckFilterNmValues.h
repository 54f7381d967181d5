#pragma once
// Unit CheckFilterNmValues: the excitation filter wheel verified through the reference channel. The channel is
// read dark and with the lamp lit, a series is read through the lamp-intensity filter, and then each of the six
// excitation positions must give a reading inside a window that depends on the instrument's filter set.

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/core/TestParameters.h"

#include <array>
#include <string>

namespace CheckCore {
class TParameterHandler;
}

namespace CheckObjects {

inline constexpr int kFilterNmPositions = 6;
inline constexpr int kMaxFilterNmSeries = 100;
// The filter set whose windows are the first table's (exact, case-sensitive name).
inline constexpr const char* kTN7IIFilterSet = "TN7 II";

// The check's parameters, created and owned by the list (the parameter file is not consulted for this check).
class TCheckFilterNmParameters : public CheckCore::TTestParameters {
    TN_CLASS(TCheckFilterNmParameters, CheckCore::TTestParameters)
public:
    TCheckFilterNmParameters(int checkNumber, const std::string& filterSet);
    ~TCheckFilterNmParameters() override;

    // The values in list order; False at the first value a parameter refuses.
    bool ReadFromDB();

    // The reading window of an excitation position for a filter set: {min, max}.
    static std::pair<int, int> Window(const std::string& filterSet, int position);

    const std::string& FilterSet() const { return FFilterSet; }
    CheckCore::TParameter& IntegrationTime() const { return *FIntegrationTime; }
    CheckCore::TParameter& NumberOfMeasurements() const { return *FNumberOfMeasurements; }
    CheckCore::TParameter& MinIntegrationTime(int position) const { return *FMinIntegrationTime.at(std::size_t(position)); }
    CheckCore::TParameter& MinValue(int position) const { return *FMinValue.at(std::size_t(position)); }
    CheckCore::TParameter& MaxValue(int position) const { return *FMaxValue.at(std::size_t(position)); }

private:
    CheckCore::TParameter* AddNew(const std::string& name, int minValue, int maxValue, const std::string& unit);
    std::string FFilterSet;
    CheckCore::TParameterHandler* FParameterHandler = nullptr; // owned as a component
    CheckCore::TParameter* FIntegrationTime = nullptr;
    CheckCore::TParameter* FNumberOfMeasurements = nullptr;
    std::array<CheckCore::TParameter*, kFilterNmPositions> FMinIntegrationTime{};
    std::array<CheckCore::TParameter*, kFilterNmPositions> FMinValue{};
    std::array<CheckCore::TParameter*, kFilterNmPositions> FMaxValue{};
};

// The check's 109 results, created and owned by the list.
class TCheckFilterNmResults : public CheckCore::TTestResults {
    TN_CLASS(TCheckFilterNmResults, CheckCore::TTestResults)
public:
    TCheckFilterNmResults();
    ~TCheckFilterNmResults() override;

    CheckCore::TParameter& FilterValuesOk() const { return *FFilterValuesOk; }
    CheckCore::TParameter& Dark() const { return *FDark; }
    CheckCore::TParameter& DarkWithLamp() const { return *FDarkWithLamp; }
    // Number 1 to 100.
    CheckCore::TParameter& Series(int number) const { return *FSeries.at(std::size_t(number - 1)); }
    CheckCore::TParameter& Position(int position) const { return *FPositions.at(std::size_t(position)); }

private:
    CheckCore::TParameter* AddNew(const std::string& name);
    CheckCore::TParameter* FFilterValuesOk = nullptr;
    CheckCore::TParameter* FDark = nullptr;
    CheckCore::TParameter* FDarkWithLamp = nullptr;
    std::array<CheckCore::TParameter*, kMaxFilterNmSeries> FSeries{};
    std::array<CheckCore::TParameter*, kFilterNmPositions> FPositions{};
};

class TCheckFilterNmValues : public TObjectCheck {
    TN_CLASS(TCheckFilterNmValues, TObjectCheck)
public:
    // Already asks the instrument for its filters (the name of their set chooses the windows).
    explicit TCheckFilterNmValues(int checkNumber);
    ~TCheckFilterNmValues() override;

    void ExecuteCheck() override;
    void ResetCheck() override { inherited::ResetCheck(); }

    // Integration time and exposure time set to time (in tens of milliseconds); False when a reply is bad.
    bool SetIntegrationTime(int time);
    // The reference channel's reading, 65535 after a bad reply.
    int ReadReferenceChannel();
    // Both wheels moved to the filters of the wavelengths; False when one of them is not installed (then
    // nothing is moved).
    bool SetFilters(int exWaveLength, int emWaveLength);
    // Each excitation position read and judged against its window; False when one is outside or a command
    // failed.
    bool AreExFiltersOkay();

    TCheckFilterNmParameters& Parameters() const { return *FParameters; }
    TCheckFilterNmResults& Results() const { return *FResults; }

private:
    // The body of ExecuteCheck: False for a failed check.
    bool Measure();
    bool MoveFilters(int ex, int em, bool judged);
    TCheckFilterNmResults* FResults = nullptr;
    TCheckFilterNmParameters* FParameters = nullptr;
};

} // namespace CheckObjects
