#pragma once
// The plate run protocol: segments with acquisitions per degree (and the slope a continuous acquisition allows),
// programs, the program list with its block type, plate id, sample volume and measuring modes, and the protocol.

#include "instrument/impATRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/xrl/intXRL.h"
#include "instrument/plate/impVKTRunIntake.h"
#include "instrument/plate/intVKTActivities.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace DeviceModel::impXRL {
class TGenericActivityThread;
}

namespace VKTModel::impVKTRun {

struct IVKTRunSegment : virtual DeviceModel::intATInstrument::IATRunSegment {
    TN_INTERFACE(IVKTRunSegment, "{6A1E0C55-2B7D-4E38-9F41-0D2C7B9A6E11}");
    virtual double GetAcqPerDegree() = 0;
    virtual void SetAcqPerDegree(double value) = 0;
};

struct IVKTRunProgram : virtual DeviceModel::intATInstrument::IATRunProgram {
    TN_INTERFACE(IVKTRunProgram, "{6A1E0C55-2B7D-4E38-9F41-0D2C7B9A6E12}");
};

// The plate list's full interface (the experiment's narrower one is intVKTExpModel::IVKTRunProgramList, a
// second interface of the same object).
struct IVKTRunProgramListEx : Rtl::IInterface {
    TN_INTERFACE(IVKTRunProgramListEx, "{6A1E0C55-2B7D-4E38-9F41-0D2C7B9A6E13}");
    virtual Rtl::TStrings* GetMeasuringModes() = 0;
    virtual Rtl::Intf<intVKTExpModel::IVKTDetectionFormat> GetVKTDetectionFormat() = 0;
    virtual std::int32_t GetSampleVolume() = 0;
    virtual void SetSampleVolume(std::int32_t value) = 0;
    // Acquisitions per degree a, maximum slope m: the slope that lets a measurements of every active channel fall
    // into one degree, at most m.
    virtual double DoCalculateSlope(double acqPerDegree, double maxSlope) = 0;
};

struct IVKTRunProtocol : virtual DeviceModel::intATInstrument::IATRunProtocol {
    TN_INTERFACE(IVKTRunProtocol, "{6A1E0C55-2B7D-4E38-9F41-0D2C7B9A6E14}");
};

class TVKTRunSegment : public DeviceModel::impATRun::TATRunSegment, public virtual IVKTRunSegment {
    TN_CLASS(TVKTRunSegment, DeviceModel::impATRun::TATRunSegment, IVKTRunSegment)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunSegment)
public:
    // AcqPerDegree.
    static const Rtl::TPropertyTable& PublishedProperties();
    double GetAcqPerDegree() override { return FAcqPerDegree; }
    void SetAcqPerDegree(double value) override;
    // 0 for a continuous acquisition, else the stored hold.
    std::uint16_t GetHold() override;
    std::uint16_t MinHold() override { return 1; }
    bool GetIsHighResolution() override { return FAcqPerDegree >= 10; }
    double GetDefaultSlope() override;
    void UpdateSlopeRange(bool checkSlope) override;
    void ApplyDefault() override;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    double FAcqPerDegree = 5;
};

class TVKTRunProgram : public DeviceModel::impATRun::TATRunProgram, public virtual IVKTRunProgram {
    TN_CLASS(TVKTRunProgram, DeviceModel::impATRun::TATRunProgram, IVKTRunProgram)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunProgram)
public:
    Rtl::Intf<BaseModel::IEMRunSegment> CreateSegment() override;
    // Segments whose acquisition mode the new analysis mode does not allow lose their acquisitions.
    void AnalysisModeChanged(const std::string& mode) override;
};

class TVKTRunProgramList : public DeviceModel::impATRun::TATRunProgramList,
                           public intVKTExpModel::IVKTRunProgramList,
                           public IVKTRunProgramListEx {
    TN_CLASS(TVKTRunProgramList, DeviceModel::impATRun::TATRunProgramList, intVKTExpModel::IVKTRunProgramList,
             IVKTRunProgramListEx)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunProgramList)
public:
    // PlateID, SampleVolume.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TVKTRunProgramList() override;
    void Constructed() override;

    // IVKTRunProgramList
    Rtl::Intf<intVKTExpModel::IVKTBlockType> GetBlockType() override;
    std::string GetPlateID() override { return FPlateID; }
    void SetPlateID(const std::string& value) override;
    // IVKTRunProgramListEx
    Rtl::TStrings* GetMeasuringModes() override { return FMeasuringModes; }
    Rtl::Intf<intVKTExpModel::IVKTDetectionFormat> GetVKTDetectionFormat() override;
    std::int32_t GetSampleVolume() override { return FSampleVolume; }
    void SetSampleVolume(std::int32_t value) override;
    double DoCalculateSlope(double acqPerDegree, double maxSlope) override;

    Rtl::Intf<BaseModel::IEMRunProgram> CreateProgram() override;
    std::int32_t GetMaxPossibleSamples() override;
    double MaxRampRate(std::int32_t programIndex, std::int32_t segmentIndex) override;
    double OvershootDelay(std::int32_t programIndex, std::int32_t segmentIndex) override;
    Rtl::Intf<BaseModel::IEMContainer> CreateContainer() override;
    void EnforceValidSampleVolume() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override;
    std::string GetDetectionFormatClassname() override { return "VKTDetectionFormat"; }

    // Fills the device's program list for the run to load: its programs are replaced by one device program per
    // run program, with the plate format's measuring mode and one logical channel per channel of the format.
    void AssignToDevicePrograms(DeviceModel::intXRL::IProgramsList* destination);

    // A template of another family or of another block size is refused with its reason.
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // One acquisition per active channel of the plate format, each taking its integration time and the filter
    // change; then a temperature point.
    void AddAllAcquisitions(TAcqData& data, double x, double y) override;
    // The measurements of a continuous segment at the slope its acquisitions per degree allow.
    void DoContinuousAcqSegment(TAcqData& data) override;
    // The first segment starts at the block's fastest rate; formats the instrument's filters cannot measure go.
    void DoInitializeNew(Rtl::IInterface* instrument) override;
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;

private:
    // Recalculates the slope of every continuous segment outside quantification programs.
    void RecalculateContinuousSlopes();
    void RecalculateSlope(BaseModel::IEMRunSegment* segment);
    // The filter change time of the plate model extension (seconds); 0 without it.
    double FilterChangeTime(bool& hasExtension);
    // The plate model extension of this list's experiment, else the running one.
    Rtl::Intf<intVKTExpModel::IVKTExpModelExtension> PlateExtension();

public:
    // The block type of that id among the extension's block types; nil when there is none or no container.
    Rtl::Intf<intVKTExpModel::IVKTBlockType> LookupBlockType(const std::string& aId);
    // The block type named as the older streams' enumeration value.
    Rtl::Intf<intVKTExpModel::IVKTBlockType> LookupLegacyBlockType(intVKTDevice::TLegacyVKTBlockType aType);

private:

    std::string FPlateID;
    std::int32_t FSampleVolume = 0;
    Rtl::TStringList* FMeasuringModes = nullptr;
};

class TVKTRunProtocol : public DeviceModel::impATRun::TATRunProtocol, public virtual IVKTRunProtocol {
    TN_CLASS(TVKTRunProtocol, DeviceModel::impATRun::TATRunProtocol, IVKTRunProtocol)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRunProtocol)
public:
    std::int32_t GetDefaultSampleCount() override { return 384; }

protected:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMRunProgramList> CreateRunProgramList() override;
};

// ---- The plate run

struct IVKTRun : virtual DeviceModel::intATInstrument::IATRun {
    TN_INTERFACE(IVKTRun, "{6A1E0C55-2B7D-4E38-9F41-0D2C7B9A6E15}");
};

// The run of one experiment on the plate instrument: the start checks, the device programs with the filters'
// places on the instrument, the run activity on its own thread with the handlers that turn controller events into
// run events, temperature-log entries and stored acquisitions, and abort, added cycles and the end of a program.
class TVKTRun : public DeviceModel::impATRun::TATRun, public virtual IVKTRun {
    TN_CLASS(TVKTRun, DeviceModel::impATRun::TATRun, IVKTRun)
    TN_FORWARD_IINTERFACE(DeviceModel::impATRun::TATRun)
public:
    ~TVKTRun() override;
    void Constructed() override;
    void BeforeDestruction() override;

    // The common start road, then the activity with its handlers on a thread of its own.
    void Execute(const std::string& id, const std::string& name, const std::string& portName,
                 DeviceModel::intZDInstrument::IEMInstrumentSubClass* subClass) override;
    // ERun 9140 when the activity does not stop within the waits.
    void Abort() override;
    void AddAdditionalCycles(std::int32_t count);
    void EndProgram();
    void Backup() override;
    Rtl::Intf<Rtl::IInterface> CreateInstrumentReport() override;
    Rtl::Intf<BaseModel::IBaseRunProtocol> CreateProtocol() override;
    std::string GetAcquisitionStoreClass() override { return "VKTAcquisitionStore"; }
    void DeleteAcquisitions();
    std::string GetErrorMsg() { return ErrorMsg; }
    std::string ErrorMsg;

    bool OkayToRun() override;
    bool SelectInstrument(const std::string& id, const std::string& name, const std::string& portName,
                          DeviceModel::intZDInstrument::IEMInstrumentSubClass* subClass) override;
    // ERun 9142 for a running instrument, 9141 for one that is neither connected nor disconnected.
    void CheckInstrumentState() override;
    // The activity and its device programs; EInstrument 9152 (block type) and 9153 (no plate); ERun 9150/9151
    // through UpdateFilterPositions.
    void PrepareExperiment() override;
    void UpdateFilterPositions();
    // ERun 9143 and 9217; duplicate channels are problems.
    bool DoValidateProtocol(Rtl::TStrings* errors) override;
    void DoAfterFinish() override;
    void WrapUpInstrument(bool disconnect) override;

    // Handlers (activity thread).
    void HandleRunStart(DeviceModel::intXRL::IControllerActivity* activity);
    void HandleRunEnd(DeviceModel::intXRL::IControllerActivity* activity, std::exception_ptr& exception);
    void HandleRunException(DeviceModel::intXRL::IControllerActivity* activity, std::exception_ptr exception,
                            bool secondary);
    void HandleCyclingTemps(DeviceModel::intXRL::IControllerActivity* activity, std::int32_t time,
                            std::int32_t interval, double temperature);
    void HandleVKTAcq(const intVKTDevice::TAcqRec& rec, bool fromBackUp);
    void HandleAdditionalCycles(DeviceModel::intXRL::IControllerActivity* activity, bool rejected,
                                std::int32_t programNo, std::int32_t cycles);
    void HandleEndProgram(DeviceModel::intXRL::IControllerActivity* activity, std::int32_t programNo);
    void HandleEndSegment(DeviceModel::intXRL::IControllerActivity* activity, std::int32_t cycle,
                          std::int32_t programNo, std::int32_t segmentNo);
    void HandleBeforeCycling(DeviceModel::intXRL::IControllerActivity* activity);
    void HandleCyclingMeasurement(Rtl::IInterface* sender, const DeviceModel::intXRL::TDataAcqRec& rec);
    void HandleAfterCycling(DeviceModel::intXRL::IControllerActivity* activity, std::exception_ptr& exception);
    void PublishSegmentEvent(std::int32_t program, std::int32_t segment, std::int32_t cycle);

    Rtl::Intf<intVKTActivities::IVKTRunActivity> GetRunActivity() { return FRunActivity; }
    // The intake of the plate acquisitions (made on first use over the run's acquisition store).
    impVKTRunIntake::TVKTAcqIntake& Intake();
    // The channel index of a filter pair (instrument positions) among the format's active channels; -1 for none.
    std::int32_t ChannelOfFilters(std::int32_t excitationPos, std::int32_t emissionPos);
    // The time of the last automatic backup of the generic path (ms of the run's clock).
    std::int32_t FLastBackupTime = 0;

private:
    Rtl::Intf<BaseModel::IBaseRunProgramList> ProgramList();
    void PublishInt(DeviceModel::intZDInstrument::TEMRunEventType type, std::int32_t value);
    void PublishTime(DeviceModel::intZDInstrument::TEMRunEventType type, double time);

    Rtl::Intf<intVKTActivities::IVKTRunActivity> FRunActivity;
    DeviceModel::impXRL::TGenericActivityThread* FActivityThread = nullptr;
    std::unique_ptr<impVKTRunIntake::TVKTAcqIntake> FIntake;
    std::mutex FIntakeLock;
};

// ---- Module set-up, called by the plate model extension when it loads and unloads.
// The two ports a plate instrument connects through by default, in the family's port service when it is there:
// "VKT on " + the default instrument address, and "VKT on localhost".
void AddDefaultPorts();
void RunModuleInitProc(Rtl::IInterface* aService);
void RunModuleUnloadProc(Rtl::IInterface* aService);
// The default sub class's channel count: active channels of the container's default format, else 6.
void InitDetectionFormats(Rtl::IInterface* aContainer);
// The module's default sub class (nil outside the module's life).
Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> RunModuleDefaultSubClass();

} // namespace VKTModel::impVKTRun
