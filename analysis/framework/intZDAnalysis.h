/*
 * Lets callers set up, calculate and read an analysis through abstract interfaces. A setup object
 * carries the sample subset and the program into the creation of an analysis; the analysis then
 * moves through calculation states, possibly on a background thread, under locks that it hands
 * out, and its results are read from a list of samples. The interfaces of the analysis chain
 * inherit virtually, so an object that implements several of them has one shared base part. Side
 * roles, such as conversion or program choice, derive straight from IInterface and stand beside
 * the chain.
 */
#pragma once
// The interfaces of the analysis framework: the analysis chain from the base (calculation state, background
// thread) through the data-aware and subset layers, the analysis samples and results, the setup information,
// the program selection and the reference-experiment property; and the analysis exceptions.

#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/base/threads/QblSyncObjs.h"
#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "model/samples/intCalculator.h"
#include "model/samples/impSampleProperties.h"
#include "model/impExpModelExtension.h"
#include "platform/rtl/Lists.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AnalysisModel {

using BaseModel::TEMCalculationState;
using BaseModel::csNotCalculated;
using BaseModel::csCalculating;
using BaseModel::csAborted;
using BaseModel::csError;
using BaseModel::csCalculated;

// The five declarations pass the same 7000, so the type, not that number, tells the errors apart.
// An instance can report another number: the external-standard record raises an error that is
// caught as EBaseAnalysis and whose ErrorNo() is 7016.
TN_DECLARE_NELKO_EXCEPTION(EBaseAnalysis, BaseModel::ECoreAnalysis, 7000);
TN_DECLARE_NELKO_EXCEPTION(EAnalysisCreate, EBaseAnalysis, 7000);
// A handler for this type also catches ECrossingPoint and EPCRdetection, which derive from it, but
// not its sibling EAnalysisCreate. Put the handlers of derived types first, since C++ takes the
// first catch clause that matches.
TN_DECLARE_NELKO_EXCEPTION(ECalculation, EBaseAnalysis, 7000);
TN_DECLARE_NELKO_EXCEPTION(ECrossingPoint, ECalculation, 7000);
TN_DECLARE_NELKO_EXCEPTION(EPCRdetection, ECalculation, 7000);

// Called when the information text of an analysis changes; the argument is the analysis.
using TInformationChangedEvent = std::function<void(Rtl::TObject* sender)>;

// ---- The analysis chain

struct IBaseAnalysis : virtual BaseModel::ICoreAnalysis {
    TN_INTERFACE(IBaseAnalysis, "{C9C9B433-FBC4-4F36-BAC4-1DCB9B8F5435}");
    virtual void WaitForCalculation(bool processMessages) = 0;
    virtual TEMCalculationState GetCalculationState() = 0;
    virtual BaseRuntime::TRTL_MREWSync* GetDataGuard() = 0;
    // Hands out the lock itself, not a scoped holder, so the caller has to pair StartReading with
    // StopReading and StartWriting with StopWriting. TEMThreadedAnalysis guards its dirty flag
    // with this lock, not with the one from GetDataGuard.
    virtual BaseRuntime::TRTL_MREWSync* GetGuard() = 0;
    virtual std::string GetInformation() = 0;
    virtual bool GetUseBackgroundCalculation() = 0;
    virtual void SetUseBackgroundCalculation(bool value) = 0;
    // The answer comes back in the two reference parameters, as there is no return value. It is
    // declared pure again here, so it must be overridden before an analysis class can be
    // instantiated.
    void GetMacroReportCompatibility(bool& compatible, std::string& message) override = 0;
    virtual TInformationChangedEvent GetOnInformationChanged() = 0;
    virtual void InvalidateCalculation() = 0;
    virtual void PerformCalculation() = 0;
    virtual void Prepare() = 0;
    // The handler is a std::function and may be empty. Calling an empty one throws
    // std::bad_function_call, so it has to be tested before the call.
    virtual void SetOnInformationChanged(TInformationChangedEvent handler) = 0;
};

// The conversion code of other packages sets the state of converted analyses through it.
struct IBaseAnalysisConversion : Rtl::IInterface {
    // Derives from IInterface and not from IBaseAnalysis, so code that holds an IBaseAnalysis
    // reaches the state setter by asking the object for this interface.
    TN_INTERFACE(IBaseAnalysisConversion, "{6C5D3D98-DC34-4CAC-971E-CB3320236314}");
    virtual void SetCalculationState(TEMCalculationState value) = 0;
};

// Writes csCalculated straight into the state (no guard, no notification): for tests of other packages.
struct IBaseAnalysisTestAccess : Rtl::IInterface {
    TN_INTERFACE(IBaseAnalysisTestAccess, "{DB70477B-C954-4E75-AB61-2BF71BB7D01B}");
    virtual void SetCalculatedForTest() = 0;
};

// The background calculation thread of an analysis; it holds the analysis without counting it.
struct ISampleAnalysisCalcThread : virtual BaseRuntime::IQblDispatcherAwareThread {
    TN_INTERFACE(ISampleAnalysisCalcThread, "{27CADD0B-2B13-4AFF-91AF-DB11AE225F23}");
    // The returned reference counts, so a caller that keeps it holds the analysis alive for that
    // time. The thread's own hold does not, so the thread must be ended or detached before the
    // analysis goes.
    virtual Rtl::Intf<IBaseAnalysis> GetAnalysis() = 0;
    // Takes a plain IInterface although GetAnalysis returns an IBaseAnalysis; the object passed in
    // has to support that interface for the two to agree.
    virtual void SetAnalysis(Rtl::IInterface* analysis) = 0;
};

// The first level of the chain that leads to experiment data. An analysis that was created on its
// own and not added to an experiment may have none, so check the reference before using it.
struct IDataAwareAnalysis : virtual IBaseAnalysis {
    TN_INTERFACE(IDataAwareAnalysis, "{A472BD08-2611-40BB-A4AB-07AA37770CA0}");
    virtual Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() = 0;
};

// Repeats two signatures of ISubsetAnalysis without being a base of it. A class that implements
// both interfaces serves them with one override of each function.
struct ICCAwareAnalysis : Rtl::IInterface {
    TN_INTERFACE(ICCAwareAnalysis, "{B8D14099-1FCB-4ADC-805B-F147E5F372DB}");
    virtual std::string GetCCID() = 0;
    virtual void SelectCC(BaseModel::IColorCompensation* cc) = 0;
};

// A pair of its own beside GetSubset and SetSubset: an object can offer this interface without
// ISubsetAware, and the other way round.
struct IReportSubsetAware : Rtl::IInterface {
    TN_INTERFACE(IReportSubsetAware, "{BD8C64CF-6C77-4B10-BE40-83858EE471DD}");
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() = 0;
    virtual void SetReportSubset(BaseModel::ISampleSubset* subset) = 0;
};

struct ISubsetAware : Rtl::IInterface {
    TN_INTERFACE(ISubsetAware, "{A4C9AE51-516C-42E7-A944-A043F2197535}");
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSubset() = 0;
    virtual void SetSubset(BaseModel::ISampleSubset* subset) = 0;
};

// Declares the subset and colour compensation functions itself and does not inherit the three
// small role interfaces. A pointer to this type therefore does not convert to them; the object has
// to be asked for the role.
struct ISubsetAnalysis : virtual IDataAwareAnalysis {
    TN_INTERFACE(ISubsetAnalysis, "{8843EC9F-0249-4F03-8803-552C18360EA9}");
    virtual Rtl::Intf<BaseModel::IColorCompensation> GetCC() = 0;
    virtual std::string GetCCID() = 0;
    virtual std::string GetCCName() = 0;
    virtual bool GetIsCCChannelEnabled(std::int32_t channel) = 0;
    virtual bool GetIsCCCEnabled() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSubset() = 0;
    virtual void SetReportSubset(BaseModel::ISampleSubset* subset) = 0;
    virtual void SetSubset(BaseModel::ISampleSubset* subset) = 0;
    virtual void ApplyNewCC(BaseModel::IColorCompensation* cc) = 0;
    virtual void SelectCC(BaseModel::IColorCompensation* cc) = 0;
};

// ---- Results and analysis samples

struct IResult : Rtl::IInterface {
    TN_INTERFACE(IResult, "{88EA1472-088E-47D4-91E3-CA7B46750FCD}");
    virtual std::string GetStatus() = 0;
    virtual std::string GetStatusCodes() = 0;
    virtual std::string GetStatusDesc() = 0;
};

struct IResultList : Rtl::IInterface {
    TN_INTERFACE(IResultList, "{FB2A1458-E318-4E4B-B7BD-16138CD8131B}");
    virtual Rtl::Intf<IResult> GetResult(std::int32_t index) = 0;
    virtual std::string GetStatus() = 0;
    virtual void UpdateStatus() = 0;
};

// IResult is a virtual base, and C++ does not allow static_cast to go down from one. To get from a
// result to its sample, query the interface or use dynamic_cast.
struct IBaseAnalysisSample : virtual IResult {
    TN_INTERFACE(IBaseAnalysisSample, "{15793760-FBE2-4F23-9A11-717AB0231FB5}");
    virtual bool GetIsIncluded() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual void SetIsIncluded(bool value) = 0;
};

struct IAnalysisSample : virtual IBaseAnalysisSample {
    TN_INTERFACE(IAnalysisSample, "{41701AA7-3F9A-4C4D-B600-D5D8BFE34A23}");
    virtual std::int32_t GetBasePosition() = 0;
    virtual std::string GetErrorMsg() = 0;
    virtual bool GetHasError() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual std::string GetSampleTypeDesc() = 0;
    virtual void ClearError() = 0;
    virtual void Initialize(BaseModel::IEMSample* sample, BaseModel::ISampleInfo* info) = 0;
    virtual void Invalidate(bool notify) = 0;
    virtual void SetError(const std::string& message) = 0;
};

struct IAnalysisSampleImpl : Rtl::IInterface {
    TN_INTERFACE(IAnalysisSampleImpl, "{025E4606-EFD6-43F2-B48B-EFCF8231BAD5}");
    virtual void ClearSampleProperties() = 0;
    virtual void SetSampleInfo(BaseModel::ISampleInfo* info) = 0;
};

struct IAnalysisSampleList : virtual IResultList {
    TN_INTERFACE(IAnalysisSampleList, "{1C354C0D-B5C7-4D0B-B917-111D32780D1A}");
    virtual Rtl::Intf<IAnalysisSample> GetSample(std::int32_t index) = 0;
    // Index and position are two numberings: GetSample takes an index, while a sample reports its
    // position. In a list that holds the positions 3 and 5 in that order, position 5 is at index
    // 1, so convert here before asking for the sample.
    virtual std::int32_t IndexOfPosition(std::int32_t position) = 0;
};

// Whether a sample's calculation failed.
struct IEMSampleError : Rtl::IInterface {
    TN_INTERFACE(IEMSampleError, "{6A1F4C20-7D3B-4E59-8C21-3B0E5F7A9D14}");
    virtual bool GetHasError() = 0;
};

// ---- Setup information and program selection

struct ISubsetSetupInfo : virtual BaseModel::ICoreAnlsSetupInfo {
    TN_INTERFACE(ISubsetSetupInfo, "{F62FFBF5-F5F5-4AF7-B2C3-EAB9E3D303D0}");
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSubset() = 0;
    virtual void SetSubset(BaseModel::ISampleSubset* subset) = 0;
};

// Filled before the analysis exists: it is initialised with the experiment and the analysis type,
// then given the subset and the program number, and then passed to the experiment's AddAnalysis.
struct IProgramSetupInfo : virtual ISubsetSetupInfo {
    TN_INTERFACE(IProgramSetupInfo, "{B2FA21B7-4F35-4AE6-BFA3-A373C5538B7B}");
    virtual std::int32_t GetProgramNo() = 0;
    virtual void SetProgramNo(std::int32_t value) = 0;
    virtual bool ValidProgram(BaseModel::IEMRunProgram* program) = 0;
};

// Both channel ratios have a getter and no setter here, so through this interface they can be read
// but not chosen.
struct ITwoChannelSetupInfo : virtual IProgramSetupInfo {
    TN_INTERFACE(ITwoChannelSetupInfo, "{39FDE735-4179-4605-9BA6-01D3388EDA00}");
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetChannelOne() = 0;
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetChannelTwo() = 0;
};

// Whether a run program suits a kind of analysis.
using TValidProgramTest = std::function<bool(BaseModel::IEMRunProgram* program)>;

struct IProgramAware : Rtl::IInterface {
    TN_INTERFACE(IProgramAware, "{9DD01993-DA53-4401-AA98-D688BAD231FB}");
    virtual std::string GetProgramDesc() = 0;
    virtual std::int32_t GetSelectedProgram() = 0;
    virtual void SetSelectedProgram(std::int32_t value) = 0;
    // The test comes in as a parameter, so one check can serve different kinds of analysis.
    // ValidQuantProgram has the matching signature and can be passed directly; it refuses a null
    // program by itself.
    virtual bool TemplateProgramValid(IProgramAware* aTemplate, const TValidProgramTest& validProgram,
                                      Rtl::TStrings* reasons) = 0;
};

struct IProgramAwareImpl : Rtl::IInterface {
    TN_INTERFACE(IProgramAwareImpl, "{93B03D6E-F33F-4F44-8D36-15C6C6FEDB4A}");
    virtual std::int32_t GetProgramCount() = 0;
    // Program number and program index are separate numberings, so a value of one must be
    // converted before it is used as the other.
    virtual std::int32_t ProgramNumberToProgramIndex(std::int32_t number) = 0;
    virtual void SetFromData(std::int32_t number) = 0;
};

// ---- The reference-experiment property

struct IExtExpProperty : Rtl::IInterface {
    TN_INTERFACE(IExtExpProperty, "{BA09AB72-1108-46FB-800C-B2B6791428CB}");
    virtual std::string GetExtExpPath() = 0;
    virtual void SetExtExpPath(const std::string& value) = 0;
};

// ---- Acquisition-aware, program, sample and channel analyses

struct IAcqAwareAnalysis : virtual ISubsetAnalysis {
    TN_INTERFACE(IAcqAwareAnalysis, "{F2315B7D-09DF-4E43-8285-0D321D02A29A}");
    virtual Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() = 0;
    virtual std::int32_t GetChannelCount() = 0;
};

// A sibling of ISampleProgramAnalysis, not its base. Both offer GetProgramInfo, but neither
// converts to the other, so code that wants the program of an unknown analysis has to ask for both
// interfaces.
struct IProgramAnalysis : virtual IAcqAwareAnalysis {
    TN_INTERFACE(IProgramAnalysis, "{9AD8293C-80C6-4798-942C-C529472507E6}");
    virtual Rtl::Intf<IProgramAware> GetProgramInfo() = 0;
};

enum TTemplateEventType : std::uint8_t { teBefore = 0, teAfter = 1 };
// Called before and after a template is applied to a sample analysis; the sender is the analysis.
using TTemplateEvent = std::function<void(Rtl::TObject* sender, TTemplateEventType type)>;

struct ISampleAnalysis : virtual IAcqAwareAnalysis {
    TN_INTERFACE(ISampleAnalysis, "{4B06C803-216C-4055-8176-7084EE08294E}");
    virtual bool GetHasError() = 0;
    virtual TTemplateEvent GetOnTemplateEvent() = 0;
    virtual Rtl::Intf<IAnalysisSampleList> GetReportSampleList() = 0;
    virtual std::string GetSampleClass() = 0;
    virtual Rtl::Intf<IAnalysisSampleList> GetSampleList() = 0;
    virtual void SetOnTemplateEvent(TTemplateEvent handler) = 0;
};

struct ISampleAnalysisImpl : Rtl::IInterface {
    TN_INTERFACE(ISampleAnalysisImpl, "{CB8400A9-47B8-42E5-8F36-75F5FB552FD8}");
    virtual std::string GetCCID() = 0;
    virtual std::int32_t GetMaxPossibleSamples() = 0;
    virtual bool IncludeInvalidatesCalc() = 0;
};

struct ISampleProgramAnalysis : virtual ISampleAnalysis {
    TN_INTERFACE(ISampleProgramAnalysis, "{B75B3781-6FC9-424E-88B8-805F0ECAA96B}");
    virtual Rtl::Intf<IProgramAware> GetProgramInfo() = 0;
};

struct IChannelAnalysis : virtual ISampleProgramAnalysis {
    TN_INTERFACE(IChannelAnalysis, "{F0281F75-418B-4527-8718-D9F99D724330}");
    virtual Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio() = 0;
};

struct IChannelAnalysisSample : virtual IAnalysisSample {
    TN_INTERFACE(IChannelAnalysisSample, "{3A13FD64-D57A-401B-9B7F-CF6218B1E5CC}");
    virtual Rtl::Intf<BaseModel::IProperty> GetSampleChannelProperty(const std::string& name) = 0;
    virtual void SetCurrentChannel(std::int32_t index) = 0;
    virtual void SetCurrentChannelPrim(std::int32_t index, bool silent) = 0;
};

// ---- Filter controllers and socket information

// Colours are 0x00BBGGRR; this value is no colour of its own.
inline constexpr std::int32_t clNoColor = 0x1FFFFFFF;
// The grey of samples that are not calculated or not included.
inline constexpr std::int32_t clNotCalculatedGrey = 0x00A4A0A0;

struct IAnalysisFilterController : virtual BaseModel::ISampleDecorationAware {
    TN_INTERFACE(IAnalysisFilterController, "{83232646-F348-4ADC-BCD6-B69387BA422F}");
    // Takes the index and the position together, because the two can differ once a subset leaves
    // samples out.
    virtual bool FilterIncludesSample(std::int32_t index, std::int32_t position) = 0;
    virtual Rtl::Intf<IDataAwareAnalysis> GetAnalysis() = 0;
    // Gives access to the controller's list, not to a copy: in the grouping filter, a text written
    // through this pointer is what later reads return.
    virtual Rtl::TStrings* GetCaptions() = 0;
    // Returned by value, so changing the vector checks or unchecks nothing in the controller. The
    // grouping filter returns one entry per caption.
    virtual std::vector<bool> GetCheckedValues() = 0;
    virtual std::vector<std::int32_t> GetColors() = 0;
    virtual std::string GetDescription() = 0;
    virtual Rtl::TNotifyEvent GetOnFilterChange() = 0;
    virtual bool IsSampleSelected(BaseModel::IEMSample* sample) = 0;
    // The parameters are those that a modification handler receives, so a change notice can be
    // passed on as it came.
    virtual bool RefreshWhenModified(Rtl::TObject* sender, BaseModel::IEMRoot* item, const std::string& propertyName,
                                     BaseModel::TModificationType type) = 0;
    virtual void SetAnalysis(IDataAwareAnalysis* analysis) = 0;
    virtual void SetOnFilterChange(Rtl::TNotifyEvent handler) = 0;
};

struct IAnlsSocketInfoList : virtual BaseModel::ISocketInfoList {
    TN_INTERFACE(IAnlsSocketInfoList, "{6F8E8A66-2F1F-4B0E-912B-3E39D0D87085}");
    virtual Rtl::Intf<IAnalysisFilterController> GetController() = 0;
    virtual void SetController(IAnalysisFilterController* controller) = 0;
};

} // namespace AnalysisModel

// ---- Threaded channel analysis: a channel analysis with a dirty flag that its calculation reads
namespace AnalysisModel {
struct IEMThreadedAnalysis : virtual IChannelAnalysis {
    TN_INTERFACE(IEMThreadedAnalysis, "{8E784E61-3C29-41E2-8F01-B70C40AE6A6E}");
    // TEMThreadedAnalysis reads the flag under the reading side of the guard. The result is a
    // snapshot: another thread may change the flag as soon as the call has returned.
    virtual bool GetIsDirty() = 0;
    // TEMThreadedAnalysis writes under the writing side of the guard. Its DoClear calls this with
    // true after the base class has cleared, its DoInvalidateCalculation before the base class
    // invalidates.
    virtual void SetIsDirty(bool value) = 0;
};
} // namespace AnalysisModel

// ---- The filter controllers an analysis supplies itself (offered by the analysis panes' selector filter)
namespace AnalysisModel {
struct IAnalysisFilterControllerSource : Rtl::IInterface {
    TN_INTERFACE(IAnalysisFilterControllerSource, "{5B0C3E2A-7D41-4F8E-A6B2-19C4D7E80F31}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IAnalysisFilterController> GetItems(std::int32_t index) = 0;
};
} // namespace AnalysisModel
