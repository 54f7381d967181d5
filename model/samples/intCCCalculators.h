#pragma once
// The colour-compensation calculators: the pre-compensation calculator ("PreCompCalculator") turns a calibration
// run into a compensation data set; the compensate calculator ("ColorCompCalculator") applies a data set to one
// cycle program of a run. Both read fluorescence and temperatures from an acquisition store, hand cubes to the
// libraries as [acquisition][sample][channel], and list one warning and one error text per sample they used.

#include "model/samples/intCalculator.h"

namespace BaseModel {

struct IChannelList;

struct ICCInput : virtual IAcqStoreCalcInput {
    TN_INTERFACE(ICCInput, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A01}");
    virtual Rtl::Intf<IChannelList> GetChannelList() = 0;
    virtual void SetChannelList(IChannelList* list) = 0;
};

struct ICCSmoothInput : virtual ICCInput {
    TN_INTERFACE(ICCSmoothInput, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A02}");
    // Per included sample its dominant channel (0 water, k the k-th active channel), parallel to the positions.
    virtual TPositions& GetDominantChannel() = 0;
    // The positions of the calibration samples to use (no position twice).
    virtual TPositions& GetIncludedSamplePos() = 0;
};

struct ICompensateInput : virtual ICCInput {
    TN_INTERFACE(ICompensateInput, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A03}");
    virtual BaseRuntime::TtcBooleanArray GetRequestedChannels() = 0;
    // The data set's current record.
    virtual TCCSmoothedDataRec GetSmoothedData() = 0;
    virtual void SetRequestedChannels(const BaseRuntime::TtcBooleanArray& value) = 0;
    virtual void Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset, IColorCompensation* cc) = 0;
    using IAcqStoreCalcInput::Initialize;
};

struct ICompensateInputImpl : Rtl::IInterface {
    TN_INTERFACE(ICompensateInputImpl, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A04}");
    virtual std::string GetSourceID() = 0;
    virtual BaseRuntime::TtcBooleanArray GetRequestedChannels() = 0;
};

struct ICompensateInputTestAccess : Rtl::IInterface {
    TN_INTERFACE(ICompensateInputTestAccess, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A05}");
    virtual std::int32_t GetCycleCount() = 0;
    virtual std::string GetSourceID() = 0;
};

struct ICCSampleData : IBaseOutputData {
    TN_INTERFACE(ICCSampleData, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A06}");
    virtual std::string GetWarning() = 0;
};

struct ICCOutput : Rtl::IInterface {
    TN_INTERFACE(ICCOutput, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A07}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ICCSampleData> GetData(std::int32_t index) = 0;
};

struct ICCOutputImpl : Rtl::IInterface {
    TN_INTERFACE(ICCOutputImpl, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A08}");
    virtual void AddWarnErrorData(std::int32_t position, bool hasData, const std::string& warning,
                                  const std::string& error) = 0;
};

struct ICCSmoothedDataOutput : Rtl::IInterface {
    TN_INTERFACE(ICCSmoothedDataOutput, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A09}");
    virtual TCCSmoothedDataRec GetSmoothedData() = 0;
};

struct ICompensateOutput : Rtl::IInterface {
    TN_INTERFACE(ICompensateOutput, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A0A}");
    // [sample][acquisition][channel], one row per sample of the run.
    virtual TFloatCube GetCompensatedFluor() = 0;
    virtual TSampleNoArray GetFoundSamples() = 0;
};

struct ICCResults : virtual ISampleErrorResults {
    TN_INTERFACE(ICCResults, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A0B}");
    // Per warning, the index into FoundSamples of the sample it concerns.
    virtual TPositions GetWarningPositions() = 0;
    virtual TSampleNoArray GetFoundSamples() = 0;
    virtual std::vector<std::string> GetWarnings() = 0;
    virtual void SetFoundSamples(const TSampleNoArray& value) = 0;
    // Equal lengths, else 1154.
    virtual void SetWarningInfo(const TPositions& positions, const std::vector<std::string>& messages) = 0;
};

struct ISmoothedDataResults : virtual ICCResults {
    TN_INTERFACE(ISmoothedDataResults, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A0C}");
    virtual TCCSmoothedDataRec GetSmoothedData() = 0;
    virtual void SetData(const BaseRuntime::TtcFloatCube& fluorescence, const BaseRuntime::TtcFloatCube& temperature,
                         const BaseRuntime::TtcBooleanArray& canCompensate,
                         const BaseRuntime::TtcStringArray& dyeNames) = 0;
};

struct ICompensateResults : virtual ICCResults {
    TN_INTERFACE(ICompensateResults, "{6A3C1E52-8D4B-4F71-9B20-3C5D7E9F1A0D}");
    virtual TFloatCube GetCompensatedFluor() = 0;
    virtual void SetCompensatedFluor(const TFloatCube& value) = 0;
};

} // namespace BaseModel
