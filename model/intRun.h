#pragma once
// What the sample table needs of a run: its protocol, the protocol's program list, the program list's sample
// container (position texts, parsing, sort keys) and detection format (whose count is the channel count). The
// instrument model implements runs; the plain container here answers with 1-based decimal positions.

#include "model/intChannel.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

struct IEMContainer : Rtl::IInterface {
    TN_INTERFACE(IEMContainer, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E91}");
    virtual std::string CalcPosAsStr(std::int32_t position) = 0;
    virtual std::int32_t CalcPosFromStr(const std::string& text) = 0;
    virtual bool ValidPosFromStr(const std::string& text, std::string& message) = 0;
    virtual std::int32_t Order(std::int32_t position, std::int32_t sortOrder) = 0;
    virtual std::int32_t GetSampleCount() = 0;
};

struct IEMRunProgram;
struct IBaseRunProgramList : Rtl::IInterface {
    TN_INTERFACE(IBaseRunProgramList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E92}");
    virtual std::int32_t GetCount() = 0;
    // Nil while the run has no detection format.
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat() = 0;
    virtual Rtl::Intf<IEMContainer> GetContainer() = 0;
    // What the analyses ask of the program list (defaults raise EEMException 1049).
    virtual Rtl::Intf<IEMRunProgram> GetPrograms(std::int32_t index);
    virtual std::int32_t GetMaxPossibleSamples();
};

struct IBaseRunProtocol : Rtl::IInterface {
    TN_INTERFACE(IBaseRunProtocol, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E93}");
    virtual Rtl::Intf<IBaseRunProgramList> GetPrograms() = 0;
};

// The positions a run seeks (the program list of an instrument family's run offers it).
struct IATRunSeekInfo : Rtl::IInterface {
    TN_INTERFACE(IATRunSeekInfo, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E95}");
    virtual std::int32_t GetMaxPositionsToSeek() = 0;
    // Reports "MaxPositionsToSeek" when the number changes.
    virtual void SetMaxPositionsToSeek(std::int32_t value) = 0;
};

enum TEMRunState : std::uint8_t { rsNotStarted, rsActive, rsAborted, rsCompleted, rsError };

struct IEMTemperatureLog;

// The run of an experiment (the instrument model's runs implement it; the run object is a model object whose
// IEMRoot answers clearing, defaults, templates and consistency).
struct IBaseRun : Rtl::IInterface {
    TN_INTERFACE(IBaseRun, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E94}");
    virtual Rtl::Intf<IBaseRunProtocol> GetProtocol() = 0;
    // The operations below came later; their defaults raise EEMException 1049 "... is not offered by this
    // object", so runs of older code need not answer them.
    // The experiment (its IEMExperiment) the run belongs to.
    virtual void SetExperiment(Rtl::IInterface* experiment);
    virtual TEMRunState GetState();
    virtual Rtl::Intf<IEMTemperatureLog> GetTemperatureLog();
    virtual void LookupColorCompObj();
    virtual void SetInstrumentID(const std::string& value);
    virtual void SetInstrumentVersion(const std::string& value);
    virtual void SetInstrumentCalibrationDate(double value);
    virtual void InitializeNew(Rtl::IInterface* instrument);
    // Empty texts and nil select the default instrument.
    virtual void Execute(const std::string& instrument1, const std::string& instrument2, const std::string& instrument3,
                         Rtl::TClass instrumentSubclass);
    // The facts of the run a calibration keeps (defaults raise 1049 as above).
    virtual double GetEndTime();
    virtual double GetInstrumentCalibrationDate();
    virtual std::string GetInstrumentId();
    virtual std::string GetInstrumentVersion();
    virtual std::string GetTechnician();
    virtual std::string GetUserColorCompID();
    // What the analyses ask of the run (defaults raise EEMException 1049): the number of the last completed
    // program, and the colour-compensation object chosen for the run (nil when none).
    virtual std::int32_t GetCompletedProgramNo();
    virtual Rtl::Intf<IColorCompensation> GetColorCompObj();
    // A new, empty instrument report of the run's family (its IEMInstrumentReport; default raises 1049).
    virtual Rtl::Intf<Rtl::IInterface> CreateInstrumentReport();
};

// The instrument report of a completed experiment as an export makes it: given its experiment, it fills itself
// from the store (the instrument model's report answers it; its own interface adds the instrument, its logs and
// the experiment run before).
struct IEMInstrumentReport : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentReport, "{3C8E5A17-94B2-4F06-8D1E-6A0B7C2F4E95}");
    virtual Rtl::Intf<Rtl::IInterface> GetSourceExperiment() = 0;
    virtual void SetSourceExperiment(Rtl::IInterface* value) = 0;
    virtual void UpdateReport(IPersistenceMgr* mgr) = 0;
};

// What the experiment tells its run beyond the run's own operations.
struct IEMRunInternal : Rtl::IInterface {
    TN_INTERFACE(IEMRunInternal, "{079FCE50-D24F-4A83-A862-EA965459A807}");
    virtual void SetInitialRunState(TEMRunState state) = 0;
};

// The acquisition store a run owns (asked of the run object until the instrument model's run interface
// carries it).
struct IRunAcquisitions : Rtl::IInterface {
    TN_INTERFACE(IRunAcquisitions, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E96}");
    virtual Rtl::Intf<IBaseAcquisitionStore> GetAcquisitionStore() = 0;
};

struct IAcquisitionTable;

// What a run offers of its raw readings (the run's own table, else one made from its acquisition store).
struct IRawAcquisitionSource : Rtl::IInterface {
    TN_INTERFACE(IRawAcquisitionSource, "{4E0B7A31-6C25-4D8E-9F13-2A7C5B9E1D31}");
    virtual Rtl::Intf<IAcquisitionTable> GetRawAcquisitions() = 0;
};

// The container of an instrument without position names: positions are shown 1-based.
class TEMContainer : public TEMRoot, public IEMContainer {
    TN_CLASS(TEMContainer, TEMRoot, IEMContainer)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    std::string CalcPosAsStr(std::int32_t position) override { return std::to_string(position + 1); }
    std::int32_t CalcPosFromStr(const std::string& text) override;
    bool ValidPosFromStr(const std::string& text, std::string& message) override;
    std::int32_t Order(std::int32_t position, std::int32_t sortOrder) override {
        return sortOrder == 0 ? position : GetSampleCount() - position - 1;
    }
    std::int32_t GetSampleCount() override { return 0; }
};

// A point of a run preview: x is the time in seconds, y the temperature.
struct TXYPoint {
    double x = 0;
    double y = 0;
};
using TXYDynArray = std::vector<TXYPoint>;

// Writes and deletes the automatic backup of an experiment during a run (the application implements it as a
// service).
struct IAutoBackupHandler : Rtl::IInterface {
    TN_INTERFACE(IAutoBackupHandler, "{4F7E6A21-9C3B-4D85-A1E0-2B6D8C9F5E47}");
    virtual void AutoBackupExperiment(Rtl::IInterface* experiment) = 0;
    virtual void DeleteAutoBackup() = 0;
};

// ---- The run protocol's segments and programs (the instrument model's protocol classes implement them; the
// operations of the model root, the named object and the list are reached through the same object).
struct IEMRunSegment : Rtl::IInterface {
    TN_INTERFACE(IEMRunSegment, "{9F0BED7D-E4E6-41E6-9C29-46462223A626}");
    virtual double GetDefaultSlope() = 0;
    virtual bool GetHasAcquisitions() = 0;
    virtual bool GetIsHighResolution() = 0;
    virtual std::uint16_t GetHold() = 0;
    virtual std::uint8_t GetHoldHigh() = 0;
    virtual std::uint8_t GetHoldLow() = 0;
    virtual double GetMinSlope() = 0;
    virtual double GetMaxSlope() = 0;
    virtual double GetSlope() = 0;
    virtual std::int32_t GetStepDelay() = 0;
    virtual double GetStepSize() = 0;
    virtual std::int32_t GetTarget() = 0;
    virtual std::int32_t GetTarget2() = 0;
    virtual std::uint16_t MinHold() = 0;
    virtual void SetHold(std::uint16_t value) = 0;
    virtual void SetHoldHigh(std::uint8_t value) = 0;
    virtual void SetHoldLow(std::uint8_t value) = 0;
    virtual void SetMinSlope(double value) = 0;
    virtual void SetMaxSlope(double value) = 0;
    virtual void SetSlope(double value) = 0;
    virtual void SetStepDelay(std::int32_t value) = 0;
    virtual void SetStepSize(double value) = 0;
    virtual void SetTarget(std::int32_t value) = 0;
    virtual void SetTarget2(std::int32_t value) = 0;
};

struct IEMRunSegmentList : Rtl::IInterface {
    TN_INTERFACE(IEMRunSegmentList, "{C9B5F987-37C1-4B0B-891D-5969EABD5712}");
    virtual Rtl::Intf<IEMRunSegment> GetSegments(std::int32_t index) = 0;
};

struct IEMRunProgram : Rtl::IInterface {
    TN_INTERFACE(IEMRunProgram, "{48910AD4-DD1B-4B0F-B789-E8335EEF857B}");
    virtual Rtl::Intf<IEMRunSegment> CreateSegment() = 0;
    virtual std::string GetAnalysisMode() = 0;
    virtual std::int32_t GetCycles() = 0;
    virtual std::string GetDescription() = 0;
    virtual bool GetHasAcquisitions() = 0;
    virtual Rtl::Intf<IEMRunSegmentList> GetSegments() = 0;
    virtual bool GetUseContinuousInQuants() = 0;
    // A set of TATAcquisitionMode values: bit (1 << mode).
    virtual std::uint32_t GetValidAcquisitionModes() = 0;
    virtual Rtl::TStrings* GetValidAcquisitionModeStrings() = 0;
    virtual bool IsValidAcquisitionMode(TATAcquisitionMode mode) = 0;
    virtual void SetAnalysisMode(const std::string& value) = 0;
    virtual void SetCycles(std::int32_t value) = 0;
    virtual void SetUseContinuousInQuants(bool value) = 0;
};

namespace intRun {
// The container of the experiment's run (run, protocol, program list, container); nil anywhere on the way.
Rtl::Intf<IEMContainer> ContainerOf(IExperimentDataSource* data);
// The detection format of the experiment's run; nil anywhere on the way.
Rtl::Intf<IDetectionFormat> DetectionFormatOf(IExperimentDataSource* data);
} // namespace intRun

} // namespace BaseModel
