/*
 * Holds the device-side copy of a run protocol in memory. A programs list creates programs, a
 * program creates its segments and logical channels, and a channel refers to one emission and one
 * excitation filter. AssignToDevicePrograms in the run model fills this tree from the top down and
 * sets the list's sample volume last. The inline setters only store: they check no range and
 * notify nobody, so a caller must pass finished values. List getters hand out the bare pointer to
 * the object's own list, so changes made through it are seen by the object.
 */
#pragma once
// The device programs: the form in which a run protocol travels to the plate instrument (programs, segments,
// logical channels, filters), and the family's own detection format.

#include "instrument/plate/intVKTDevice.h"
#include "instrument/xrl/impThermoCycler.h"
#include "platform/rtl/InterfaceList.h"

namespace VKTModel::impVKTProgram {

using namespace intVKTDevice;

// Adds one plate value, the sample volume, to the thermocycler's list and makes its programs of
// the plate kind, so that callers can ask them for IVKTProgram.
class TVKTProgramsList : public DeviceModel::impThermoCycler::TProgramsList, public IVKTProgramsList {
    TN_CLASS(TVKTProgramsList, DeviceModel::impThermoCycler::TProgramsList, IVKTProgramsList)
    TN_FORWARD_IINTERFACE(DeviceModel::impThermoCycler::TProgramsList)
public:
    TVKTProgramsList() = default;
    ~TVKTProgramsList() override;
    // The caller adds the result to the list's items once it is filled, as AssignToDevicePrograms
    // does.
    Rtl::Intf<DeviceModel::intXRL::IProgram> CreateProgram() override;
    std::int32_t GetSampleVolume() override { return FSampleVolume; }
    void SetSampleVolume(std::int32_t value) override { FSampleVolume = value; }

private:
    std::int32_t FSampleVolume = 0;
};

// Extends the thermocycler program with what the plate optics need: analysis mode, measuring mode
// and channels. Code that holds only an IProgram must ask for IVKTProgram and cope with null.
class TVKTProgram : public DeviceModel::impThermoCycler::TThermoCyclerProgram, public virtual IVKTProgram {
    TN_CLASS(TVKTProgram, DeviceModel::impThermoCycler::TThermoCyclerProgram, IVKTProgram)
public:
    TVKTProgram();
    ~TVKTProgram() override;
    // Gives plate segments, so that the readings per degree have somewhere to go when a run
    // segment is copied.
    Rtl::Intf<DeviceModel::intXRL::ISegment> CreateSegment() override;
    // A channel with two new filters (emission, excitation), appended and returned.
    Rtl::Intf<ILogicalChannel> CreateLogicalChannel() override;
    TAnalysisMode GetAnalysisMode() override { return FAnalysisMode; }
    Rtl::TInterfaceList* GetLogicalChannels() override { return FLogicalChannels; }
    TMeasuringMode GetMeasuringMode() override { return FMeasuringMode; }
    void SetAnalysisMode(TAnalysisMode value) override { FAnalysisMode = value; }
    // Replaces the list reference (counted).
    void SetLogicalChannels(Rtl::TInterfaceList* value) override;
    void SetMeasuringMode(TMeasuringMode value) override { FMeasuringMode = value; }

private:
    TAnalysisMode FAnalysisMode = hamNone;
    // Starts as manual. AssignToDevicePrograms overwrites it only when the run has a plate
    // detection format.
    TMeasuringMode FMeasuringMode = hmmManual;
    // A bare pointer behind a counted reference. Replace it through SetLogicalChannels, because a
    // direct assignment would leave the counts unbalanced.
    Rtl::TInterfaceList* FLogicalChannels = nullptr;
};

// Carries the readings per degree beside the ramp rate that the run model has already derived from
// them.
class TVKTSegment : public DeviceModel::impThermoCycler::TThermoCyclerSegment, public virtual IVKTSegment {
    TN_CLASS(TVKTSegment, DeviceModel::impThermoCycler::TThermoCyclerSegment, IVKTSegment)
public:
    TVKTSegment() = default;
    void Constructed() override;
    double GetAcqPerDegree() override { return FAcqPerDegree; }
    void SetAcqPerDegree(double value) override { FAcqPerDegree = value; }

private:
    double FAcqPerDegree = 0;
};

// A filter is described by two numbers together, its position and its wave length. TFilterList
// searches and adds by the same pair.
class TFilter : public BaseRuntime::TIntfPersistent, public IFilter {
    TN_CLASS(TFilter, BaseRuntime::TIntfPersistent, IFilter)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TFilter() = default;
    std::int32_t GetPosition() override { return FPosition; }
    std::int32_t GetWaveLength() override { return FWaveLength; }
    void SetPosition(std::int32_t value) override { FPosition = value; }
    void SetWaveLength(std::int32_t value) override { FWaveLength = value; }

private:
    std::int32_t FPosition = 0, FWaveLength = 0;
};

class TFilterList : public BaseRuntime::TIntfPersistent, public IFilterList {
    TN_CLASS(TFilterList, BaseRuntime::TIntfPersistent, IFilterList)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TFilterList();
    ~TFilterList() override;
    Rtl::TInterfaceList* GetList() override { return FList; }
    std::int32_t IndexOf(std::int32_t aPosition, std::int32_t aWaveLength) override;
    // Appends a new filter of that position and wave length.
    void AddFilter(std::int32_t aPosition, std::int32_t aWaveLength);

private:
    Rtl::TInterfaceList* FList;
};

// The settings of one measured channel. This class does not override Assign, so what a copy from a
// model channel transfers is decided by the inherited one.
class TLogicalChannel : public BaseRuntime::TIntfPersistent, public ILogicalChannel {
    TN_CLASS(TLogicalChannel, BaseRuntime::TIntfPersistent, ILogicalChannel)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TLogicalChannel() = default;
    Rtl::Intf<IFilter> GetEmissionFilter() override { return FEmissionFilter; }
    bool GetActive() override { return FActive; }
    double GetDynamicFactor() override { return FDynamicFactor; }
    TQuantificationSignal GetQuantificationSignal() override { return FQuantificationSignal; }
    Rtl::Intf<IFilter> GetExcitationFilter() override { return FExcitationFilter; }
    std::int32_t GetIntegrationTime() override { return FIntegrationTime; }
    std::int32_t GetMaxIntegrationTime() override { return FMaxIntegrationTime; }
    void SetActive(bool value) override { FActive = value; }
    void SetDynamicFactor(double value) override { FDynamicFactor = value; }
    void SetQuantificationSignal(TQuantificationSignal value) override { FQuantificationSignal = value; }
    // Storing the raw pointer in an Intf takes a reference, so the filter stays alive as long as
    // the channel holds it. The excitation filter works the same way.
    void SetEmissionFilter(IFilter* value) override { FEmissionFilter = value; }
    void SetExcitationFilter(IFilter* value) override { FExcitationFilter = value; }
    void SetIntegrationTime(std::int32_t value) override { FIntegrationTime = value; }
    void SetMaxIntegrationTime(std::int32_t value) override { FMaxIntegrationTime = value; }

private:
    bool FActive = false;
    // Two independent values: setting one does not adjust the other.
    std::int32_t FIntegrationTime = 0, FMaxIntegrationTime = 0;
    double FDynamicFactor = 0;
    TQuantificationSignal FQuantificationSignal = hqsIncreasing;
    Rtl::Intf<IFilter> FEmissionFilter, FExcitationFilter;
};

// Groups a measuring mode, a default analysis channel and a channel list. Unlike a program, it
// starts in automatic mode.
class TDetectionFormat : public BaseRuntime::TIntfPersistent, public IDetectionFormat {
    TN_CLASS(TDetectionFormat, BaseRuntime::TIntfPersistent, IDetectionFormat)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TDetectionFormat() = default;
    TMeasuringMode GetMeasuringMode() override { return FMeasuringMode; }
    std::int32_t GetDefAnalysisChannel() override { return FDefAnalysisChannel; }
    Rtl::TInterfaceList* GetLogicalChannels() override { return FLogicalChannels; }
    void SetDefAnalysisChannel(std::int32_t value) override { FDefAnalysisChannel = value; }
    // Only the pointer is kept, so the list has to outlive this object or be replaced here before
    // it goes.
    void SetLogicalChannels(Rtl::TInterfaceList* value) override { FLogicalChannels = value; }
    void SetMeasuringMode(TMeasuringMode value) override { FMeasuringMode = value; }

private:
    TMeasuringMode FMeasuringMode = hmmAutomatic;
    std::int32_t FDefAnalysisChannel = 0;
    Rtl::TInterfaceList* FLogicalChannels = nullptr; // not counted: the caller's list
};

} // namespace VKTModel::impVKTProgram
