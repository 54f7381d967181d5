#pragma once
// The thermocycler layer of the run protocol: segments with an acquisition mode, programs, the program list with
// its seek temperature and the run preview (the temperature curve and the acquisitions a protocol makes), and the
// protocol with its default number of sample positions; the restart rules of an interrupted run and the cadence
// of colour compensation while a run acquires.

#include "instrument/impZDRun.h"
#include "instrument/intATInstrument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DeviceModel::impATRun {

using intATInstrument::TATRunStopPoint;
using intZDInstrument::TEMRunState;

class TATRunSegment : public impZDRun::TEMRunSegment, public virtual intATInstrument::IATRunSegment {
    TN_CLASS(TATRunSegment, impZDRun::TEMRunSegment, intATInstrument::IATRunSegment)
    TN_FORWARD_IINTERFACE(impZDRun::TEMRunSegment)
public:
    // AcquisitionMode, after the base's: the segment grids edit it by name.
    static const Rtl::TPropertyTable& PublishedProperties();
    BaseModel::TATAcquisitionMode GetAcquisitionMode() override { return FAcquisitionMode; }
    void SetAcquisitionMode(BaseModel::TATAcquisitionMode value) override;
    bool GetHasAcquisitions() override;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    BaseModel::TATAcquisitionMode FAcquisitionMode = 0;
};

class TATRunProgram : public impZDRun::TEMRunProgram, public virtual intATInstrument::IATRunProgram {
    TN_CLASS(TATRunProgram, impZDRun::TEMRunProgram, intATInstrument::IATRunProgram)
    TN_FORWARD_IINTERFACE(impZDRun::TEMRunProgram)
public:
    bool GetHasSingleAcqMode() override;
    // A thermocycler program's segments carry acquisition modes.
    Rtl::Intf<BaseModel::IEMRunSegment> CreateSegment() override;

protected:
    // A cleared program is named "Program", runs once and holds exactly one new segment.
    void DoClear(bool notify, bool deep) override;
};

class TATRunProgramList : public impZDRun::TEMRunProgramList, public virtual intATInstrument::IATRunProgramList {
    TN_CLASS(TATRunProgramList, impZDRun::TEMRunProgramList, intATInstrument::IATRunProgramList)
    TN_FORWARD_IINTERFACE(impZDRun::TEMRunProgramList)
public:
    ~TATRunProgramList() override;
    void Constructed() override;

    Rtl::TStrings* GetAcquisitionModes() override { return FAcquisitionModes; }
    void GetRunPreview(const std::vector<std::int32_t>& samples, BaseModel::TXYDynArray& acquisitions,
                       BaseModel::TXYDynArray& temperatures) override;
    std::int32_t GetSeekTemp() override { return FSeekTemp; }
    void SetSeekTemp(std::int32_t value) override;
    BaseModel::TXYDynArray GetAcquisitionsPreview(const std::vector<std::int32_t>& samples) override;
    BaseModel::TXYDynArray GetTemperaturePreview(const std::vector<std::int32_t>& samples) override;
    // A thermocycler list's programs are thermocycler programs.
    Rtl::Intf<BaseModel::IEMRunProgram> CreateProgram() override;

    void ApplyDefault() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The state of one preview computation.
    struct TAcqData {
        Rtl::Intf<intATInstrument::IATRunSegment> Segment;
        std::int32_t ProgramIndex = 0;
        std::int32_t SegmentIndex = 0;
        std::string ProgramAnalysisMode;
        double Time = 0;
        double Temp = 0;
        double Rate = 0;
        double AcqStep = 0;
        double CycleTarget = 0;
        std::int32_t AcqLast = -1;
        std::int32_t TempLast = -1;
        BaseModel::TXYDynArray Acqs;
        BaseModel::TXYDynArray Temps;
        std::int32_t SampleCount = 1;
    };

protected:
    void DoClear(bool notify, bool deep) override;
    // One acquisition of every sample, 0.2 s apart, then a temperature point.
    virtual void AddAllAcquisitions(TAcqData& data, double x, double y);
    virtual void DoContinuousAcqSegment(TAcqData& data);
    void DoAcqSegment(TAcqData& data);
    void DoStepAcqSegment(TAcqData& data);
    static void AddTempChangePoint(TAcqData& data);
    static void AddAcquisition(TAcqData& data, double x, double y, double delta);

private:
    Rtl::TStringList* FAcquisitionModes = nullptr;
    std::int32_t FSeekTemp = 30;
};

class TATRunProtocol : public impZDRun::TEMRunProtocol, public virtual intATInstrument::IATRunProtocol {
    TN_CLASS(TATRunProtocol, impZDRun::TEMRunProtocol, intATInstrument::IATRunProtocol)
    TN_FORWARD_IINTERFACE(impZDRun::TEMRunProtocol)
public:
    std::int32_t GetMaxPositionsToSeek() override;
    void AssignSampleCount(std::int32_t count) override;
    virtual std::int32_t GetDefaultSampleCount() { return 32; }
    void ApplyDefault() override;
};

// ---- Restart rules of an interrupted run

// Whether CheckNotStarted refuses a change of the run (ERun 9139): always unless the run has not started; an
// aborted or failed run only once it had begun cycling.
bool NotStartedCheckFails(TEMRunState state, TATRunStopPoint stopPoint);
// Whether the run may be started again: not yet started, or stopped before cycling; never once completed.
bool IsRestartable(TEMRunState state, TATRunStopPoint stopPoint);

// ---- Colour compensation while a run acquires

// Where the last calculation was made. A continuous or step segment is recalculated at its start and then
// whenever the acquisition index has grown by more than 25; other segments only at their start.
struct TColorCompCadence {
    std::int32_t LastCompCycle = 0;
    std::int32_t LastCompProgram = 0;
    std::int32_t LastCompSegment = 0;
    std::int32_t LastCompAcquisition = 0;

    bool ShouldRecalculate(std::int32_t acquisition, std::int32_t program, std::int32_t segment, std::int32_t cycle,
                           BaseModel::TATAcquisitionMode mode) const;
    void Record(std::int32_t acquisition, std::int32_t program, std::int32_t segment, std::int32_t cycle);
    void Reset() { *this = TColorCompCadence(); }
};

// The thermocycler run: how far it got (the stop point), incremental colour compensation and the checks of every
// segment against the limits of the model extension.
class TATRun : public impZDRun::TXRLRun, public virtual intATInstrument::IATRun {
    TN_CLASS(TATRun, impZDRun::TXRLRun, intATInstrument::IATRun)
    TN_FORWARD_IINTERFACE(impZDRun::TXRLRun)
public:
    void ApplyColorCompensation(std::int32_t acquisitionIndex, std::int32_t programIndex, std::int32_t segmentIndex,
                                std::int32_t cycle) override;
    TATRunStopPoint GetStopPoint() override { return FStopPoint; }
    void SetStopPoint(TATRunStopPoint value) override;
    bool GetCarouselConstMoved() { return FCarouselConstMoved; }
    void SetCarouselConstMoved(bool value) { FCarouselConstMoved = value; }
    const TColorCompCadence& Cadence() { return FCadence; }

    // ERun 9139 as the stop point decides.
    void CheckNotStarted(const std::string& message) override;
    bool GetRestartable() override;
    bool DoValidateProtocol(Rtl::TStrings* errors) override;
    // The stop point and the colour-compensation trackers start again.
    void PrepareExperiment() override;
    Rtl::Intf<BaseModel::IBaseRunProtocol> CreateProtocol() override;
    void Constructed() override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    // The limits the segments are checked against: the run's model extension.
    virtual Rtl::Intf<BaseModel::IExpModelExtension> ValidationExtension() { return GetModelExtension(); }

private:
    TColorCompCadence FCadence;
    bool FCarouselConstMoved = false;
    TATRunStopPoint FStopPoint = intATInstrument::rspNone;
};

} // namespace DeviceModel::impATRun
