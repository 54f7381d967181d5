#pragma once
// What the legacy importer takes from an imported ATF file set: plain sample records (one per ABT sample), program
// records (one per acquiring segment of an ABT program), their lists, the data extractor that builds fluorescence
// and temperature data sets and the summary text, and the axis enumerations and name tables of these utilities.
// The 80-bit values of the older software (concentrations, times) are long double here.

#include "model/support/intImpExpATF.h"

#include <array>
#include <cstdint>
#include <string>

namespace BaseRuntime {
struct ItcDataSet;
}

namespace BaseModelSupport {

enum Ttn3XAxis : std::uint8_t { xaTime, xaTemperature, xaCycles, xaCalculated, xaNothing, xaUnknown };

enum Ttn3YAxis : std::uint8_t {
    frF1,
    frF2,
    frF3,
    frF1F2,
    frF1F3,
    frF2F1,
    frF2F3,
    frF3F1,
    frF3F2,
    frF2bF1,
    frF3bF1,
    frNone,
    frUnknown
};

enum Ttn3SampleType : std::uint8_t { stUnknown, stStandard, stNegative, stPositive };

enum Ttn3CreateDataSetOrder : std::uint8_t { cdsCycle, cdsTemp, cdsTime };

inline const std::array<std::string, 6> TN3_X_AXIS_NAMES = {"Time",       "Temperature", "Cycles",
                                                            "Calculated", "Nothing",     "Unknown"};
inline const std::array<std::string, 13> TN3_Y_AXIS_NAMES = {
    "F1", "F2", "F3", "F1/F2", "F1/F3", "F2/F1", "F2/F3", "F3/F1", "F3/F2", "F2/Back-F1", "F3/Back-F1", "None", "Unknown"};
inline const std::array<std::string, 13> TN3_Y_AXIS_NAMES_NOSLASH = {
    "F1", "F2", "F3", "F1-F2", "F1-F3", "F2-F1", "F2-F3", "F3-F1", "F3-F2", "F2-Back-F1", "F3-Back-F1", "None", "Unknown"};

struct Itn3Sample : Rtl::IInterface {
    TN_INTERFACE(Itn3Sample, "{C1944CE2-4D13-11D4-944C-00105A73B4EC}");
    // Clear, then the nine properties of the source (nothing more for none).
    virtual void Assign(Itn3Sample* source) = 0;
    virtual void Clear() = 0;
    virtual long double GetConcentration() = 0;
    virtual std::int32_t GetCopyOf() = 0;
    virtual bool GetHasRotorPosition() = 0;
    virtual std::int32_t GetIndex() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetNotes() = 0;
    virtual std::int32_t GetNumber() = 0;
    virtual std::int32_t GetRotorPosition() = 0;
    virtual Ttn3SampleType GetSampleType() = 0;
    virtual void SetConcentration(long double value) = 0;
    virtual void SetCopyOf(std::int32_t value) = 0;
    virtual void SetHasRotorPosition(bool value) = 0;
    virtual void SetIndex(std::int32_t value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetNotes(const std::string& value) = 0;
    virtual void SetNumber(std::int32_t value) = 0;
    virtual void SetRotorPosition(std::int32_t value) = 0;
    virtual void SetSampleType(Ttn3SampleType value) = 0;
};

// A list of interface references holding samples. Index errors raise Rtl::EListError; an entry that is no
// sample raises Rtl::EIntfCastError in GetItem.
struct Itn3Samples : Rtl::IInterface {
    TN_INTERFACE(Itn3Samples, "{5E0C3C1B-7B0E-4C53-9B2F-3A8D1F6E2C41}");
    // ---- The list's own operations
    virtual Rtl::Intf<Rtl::IInterface> Get(std::int32_t index) = 0;
    virtual std::int32_t Count() = 0;
    virtual void Put(std::int32_t index, Rtl::IInterface* item) = 0;
    virtual void Clear() = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Exchange(std::int32_t index1, std::int32_t index2) = 0;
    virtual std::int32_t IndexOf(Rtl::IInterface* item) = 0;
    virtual std::int32_t AddItem(Rtl::IInterface* item) = 0;
    virtual void Insert(std::int32_t index, Rtl::IInterface* item) = 0;
    virtual std::int32_t Remove(Rtl::IInterface* item) = 0;
    // ---- Samples
    // A new cleared sample at the end.
    virtual Rtl::Intf<Itn3Sample> Add() = 0;
    // A new list of new samples with the same values.
    virtual Rtl::Intf<Itn3Samples> Clone() = 0;
    virtual Rtl::Intf<Itn3Sample> GetItem(std::int32_t index) = 0;
    virtual void SetItem(std::int32_t index, Itn3Sample* sample) = 0;
};

struct Itn3Protocol : Rtl::IInterface {
    TN_INTERFACE(Itn3Protocol, "{A423F223-F252-4396-B240-BA14D8DCA950}");
    virtual Ttn3YAxis GetYAxis() = 0;
    virtual std::string GetDescription() = 0;
    virtual std::int32_t GetProgramIndex() = 0;
    virtual std::string GetProgramName() = 0;
    virtual TAbtProgramType GetProgramType() = 0;
    virtual std::int32_t GetSegmentIndex() = 0;
    virtual std::int32_t GetSegmentValue() = 0;
    virtual long double GetStartTime() = 0;
    virtual long double GetEndTime() = 0;
    virtual bool GetIsCycling() = 0;
};

struct IatfDataExtractor;

struct Itn3Protocols : Rtl::IInterface {
    TN_INTERFACE(Itn3Protocols, "{BFA4B21B-EDE6-4A22-8D8E-F6767D7C0710}");
    virtual std::int32_t Count() = 0;
    virtual void Clear() = 0;
    virtual Rtl::Intf<IatfData> GetData() = 0;
    // Rtl::EListError outside the list.
    virtual Rtl::Intf<Itn3Protocol> GetItem(std::int32_t index) = 0;
    // One record per acquiring segment of every ABT program, with the time span of its FLO rows.
    virtual void Build(IatfData* data) = 0;
};

struct IatfDataExtractor : Rtl::IInterface {
    TN_INTERFACE(IatfDataExtractor, "{063CA502-1B89-4430-A644-B31F631EB2C4}");
    // One curve per ABT sample of the Y axis against the order's X within the time window, optionally
    // colour-compensated. A row naming no ABT sample raises BaseRuntime::EdsRangeError; a ratio whose
    // denominator reads 0 raises Rtl::EZeroDivide.
    virtual Rtl::Intf<BaseRuntime::ItcDataSet> CreateDataSet(Ttn3CreateDataSetOrder order, IAbtCC* cc,
                                                              long double fromTime, long double toTime, Ttn3YAxis yAxis,
                                                              bool useCC, bool applyGains) = 0;
    // The TEM log (curve 0) and the acquisitions' temperatures (curve 1) against time.
    virtual Rtl::Intf<BaseRuntime::ItcDataSet> CreateTemperatureDataSet() = 0;
    virtual Rtl::Intf<IatfData> GetData() = 0;
    virtual bool GetGotF() = 0;
    virtual bool GetIsValid() = 0;
    virtual std::string GetDescription() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual Rtl::Intf<Itn3Samples> GetSamples() = 0;
    virtual void SetData(IatfData* data) = 0;
};

// The display text of a Y axis ("F2/F1 back" for the background ratios).
std::string AsString(Ttn3YAxis axis);
// A line on a colour-compensation calibration: destination, " based on " source, " run on " date.
std::string AsString(IAbtCCHeaderInfo* info);

} // namespace BaseModelSupport
