/*
 * Holds the state of one relative quantification together with the operations that change it.
 * FData carries the genes, and an index into that list is how the samples of a pairing name their
 * gene; FPairings refers to those genes and FResultContainer keeps what is calculated from the
 * pairings. A pairing is built in steps: CreatePairing makes it, samples are added to it, and
 * AddPairing takes it into the analysis, validating and calculating on request. AutoPair follows
 * the same route for the whole sample subset and requires FPairings to be empty. Sample changes
 * arrive separately, as position and channel pairs waiting in FPendingUpdates.
 */
#pragma once
// The relative quantification analysis: one quantification analysis per gene (target or reference, per target
// name or per filter combination), the pairings of target with reference replicate groups and their calibrators,
// and the ratio results grouped per calibrator. Settings, the keyed stream with the older formats it converts
// or repairs, set-up from a relative-quantification set-up and the editing of pairings live here.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/relquant/model/impRelQuantAnalysis.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "model/impDataStruct.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace RelQuantModel {

// A separate interface that hands out the result container itself, whereas GetResults on the
// analysis answers a result list. TRelQuantAnalysis implements it by returning FResultContainer
// directly, so a caller works on the live object.
struct IRelQuantAnalysisTestAccess : Rtl::IInterface {
    TN_INTERFACE(IRelQuantAnalysisTestAccess, "{8B4C2E61-93D7-4A05-B1F8-6E2D7C9A4F13}");
    virtual Rtl::Intf<IRelQuantResultContainer> GetResultContainer() = 0;
};

using TRelQuantDataTypeSet = Rtl::TSet<TRelQuantDataType>;

std::vector<std::int32_t> SubsetPositionsOf(BaseModel::ISampleSubset* subset);
// The item count of a model list; 0 for nil or what is no list.
std::int32_t ItemCountOf(Rtl::IInterface* list);
// Recorded through the error handler without a dialog; nothing without the framework.
void ReportSilently(std::uint32_t errorNo, BaseRuntime::TNelkoExceptionSeverity severity, const std::string& text);

// The quantification sample type a relative-quantification sample type stands for.
QuantModel::TQuantSampleType SampleTypeToSampleType(TRQSampleType type);

// The sub-objects are held through Rtl::Intf references and the getters pass out those same
// references, not copies. A caller that changes a returned list therefore changes the analysis.
class TRelQuantAnalysis : public AnalysisModel::TProgramAnalysis,
                          public virtual IRelQuantAnalysis,
                          public IRelQuantAnalysisTestAccess {
    // IInterface is inherited along several paths here, through TProgramAnalysis and through the
    // two interfaces, so the forwarding macro names TProgramAnalysis as the base that serves it.
    TN_CLASS(TRelQuantAnalysis, AnalysisModel::TProgramAnalysis, IRelQuantAnalysis, IRelQuantAnalysisTestAccess)
    TN_FORWARD_IINTERFACE(AnalysisModel::TProgramAnalysis)
public:
    static constexpr const char* Author = "RelQuant";

    ~TRelQuantAnalysis() override;
    void Constructed() override;
    void BeforeDestruction() override;

    // IRelQuantAnalysis: settings
    bool GetAutoCalc() override { return FAutoCalc; }
    double GetCorrectionFactor() override { return FCorrectionFactor; }
    Rtl::Intf<IRelQuantDataList> GetData() override { return FData; }
    TRQDisplayOptionsSet GetDisplayOptions() override { return FDisplayOptions; }
    bool GetExtRef() override { return FExtRef; }
    std::string GetExtRefName() override { return FExtRefName; }
    Rtl::Intf<IGeneInfoList> GetGeneInfo() override { return FGeneInfo; }
    bool GetInConversion() override { return FInConversion; }
    bool GetManualPairing() override { return FManualPairing; }
    double GetMultiplicationFactor() override { return FMultiplicationFactor; }
    bool GetMultiTarget() override { return FMultiTarget; }
    TPairingRule GetPairingRule() override { return FPairingRule; }
    Rtl::Intf<IRelQuantPairingList> GetPairings() override { return FPairings; }
    Rtl::Intf<BaseRuntime::IObjectClass> GetQuantType() override;
    std::string GetQuantTypeDesc() override { return FQuantTypeDesc; }
    TRQResultChartType GetResultChartType() override { return FResultChartType; }
    Rtl::Intf<IRelQuantResultList> GetResults() override;
    QuantModel::TQuantStatMethod GetStatMethod() override { return FStatMethod; }
    Rtl::Intf<IRelQuantResultContainer> GetResultContainer() override { return FResultContainer; }
    // Not an override, so it can be called only through the class type and not through
    // IRelQuantAnalysis.
    bool GetUseExternalStdCurve() const { return FUseExternalStdCurve; }
    void SetCorrectionFactor(double value) override;
    void SetDisplayOptions(TRQDisplayOptionsSet value) override;
    // Stores the flag and does nothing else; no Announce is made, so a change of this flag alone
    // tells no listener anything.
    void SetInConversion(bool value) override { FInConversion = value; }
    void SetManualPairing(bool value) override;
    void SetMultiplicationFactor(double value) override;
    void SetPairingRule(TPairingRule value) override;
    void SetResultChartType(TRQResultChartType value) override;
    void SetStatMethod(QuantModel::TQuantStatMethod value) override;

    // Set-up, genes and pairable samples
    void Initialize(Rtl::IInterface* setupInfo) override;
    // The genes an experiment's sample editor defines over a subset (replicates not skipped), in a new list.
    Rtl::Intf<IGeneInfoList> CreateGeneInfo(BaseModel::IExperimentDataSource* data, BaseModel::ISampleSubset* subset,
                                            TRelQuantDataTypeSet types, bool external);
    // Whether every gene of a of those types and that external flag is also in b; the missing target names are
    // added to errors.
    bool TargetsSame(IGeneInfoList* a, IGeneInfoList* b, Rtl::TStrings* errors, TRelQuantDataTypeSet types, bool external);
    Rtl::Intf<BaseStore::IEMList> GetPairableReferenceSamples() override;
    Rtl::Intf<BaseStore::IEMList> GetPairableTargetSamples() override;
    void CreatePairableSamples();
    void ClearPairableSamples();
    void GetPairableSamples(TRelQuantDataType dataType, std::int32_t index, BaseModel::ISampleList* list) override;
    Rtl::Intf<IRelQuantSampleInfoList> GetSamplesInPairing(IRelQuantPairing* pairing) override;

    // Pairings
    Rtl::Intf<IRelQuantPairing> CreatePairing(const std::string& name) override;
    // Pass validate as false only when IsValid has just been answered for this pairing, as
    // AutoPair does. With calculate it asks for results at once; AutoPair passes true for each
    // pairing and invalidates the calculation when the run ends.
    void AddPairing(IRelQuantPairing* pairing, bool validate, bool calculate) override;
    // As AddPairing, answering the results made for the pairing.
    Rtl::Intf<IRelQuantResultList> AddPairingResults(IRelQuantPairing* pairing, bool validate, bool calculate);
    Rtl::Intf<IRelQuantPairing> CopyPairing(IRelQuantPairing* pairing) override;
    Rtl::Intf<IRelQuantPairing> NewBlankPairing() override;
    void DeletePairing(IRelQuantPairing* pairing) override;
    void DeleteInvalidPairings();
    void ClearPairs() override;
    void PairingCalibratorChanged(IRelQuantPairing* pairing) override;
    // Throws error 7152 when FPairings holds even one pairing, so existing pairings have to be
    // removed before the call. A run that finds nothing to pair returns normally, in some cases
    // after a published warning and in others with no message.
    void AutoPair() override;
    void PublishPairWarning(const std::string& message);
    // Static, so the automatic pairing can format its name lists without going through an
    // instance.
    static std::string CommaText(Rtl::TStrings* list);

    // Results, reports and calibrators
    void AddPairToResults(IRelQuantPairing* pairing) override;
    void CreateReportPairingsResults();
    void ClearReportPairingsResults();
    Rtl::Intf<IRelQuantPairingList> GetReportPairings() override;
    Rtl::Intf<IRelQuantResultList> GetReportResults() override;
    void GetCalibratorCount(std::int32_t& targetCount, std::int32_t& referenceCount) override;
    Rtl::Intf<BaseStore::IEMList> GetCalibratorInfo() override;
    void PublishStdWarning();
    // The visitor collects while it is led over the data, and its results are read from it
    // afterwards. AutoPair passes nullptr for samples and then fetches four grouping lists from
    // the visitor.
    void VisitData(IRelQuantDataVisitor* visitor, IPairingSampleInfoList* samples) override;
    // The queued sample-editor changes, regrouped; from the message window on the main thread.
    void UpdateSubordinateAnalyses() override;
    // Moves the (position, channel) entries to the genes their target name and type now name; fromQueue moves
    // whole replicate groups.
    void UpdateSubordinateAnalyses(const std::vector<std::int32_t>& positions, const std::vector<std::int32_t>& channels,
                                   bool fromQueue);
    void SetupStdCurve(IRelQuantData* data);
    // FPendingUpdates has to exist before this is called, because the count is read straight from
    // it. The unit is the queued position and channel pair, so one position changed in two
    // channels can count twice.
    std::int32_t PendingUpdateCount() { return FPendingUpdates->GetPairCount(); }
    bool GetBatchActive() const { return FBatchActive; }

    // The framework
    std::uint16_t GetClassVersion() override { return 13; }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // The version argument describes the data being read, while GetClassVersion gives 13 for this
    // class. Older layouts are told apart by this argument, so a change to what SaveToStream
    // writes needs a higher class version and a matching branch for the old one.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    std::string GetInformation() override;
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;
    // A refusal is explained through reasons, which the caller supplies and reads after a false
    // answer.
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    // Public doorway to the protected CanChangeCC; it adds no condition of its own.
    bool CanChangeCCForTest() { return CanChangeCC(); }
    TRelQuantMessageHandler* MessageWindow() const { return FMessageWindow.get(); }

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    void DoInvalidateCalculation() override;
    void DoCalculate() override;
    // FExtRef alone decides: while the reference is external the answer is no, whatever the
    // pairings or genes are.
    bool CanChangeCC() override { return !FExtRef; }
    void DoCCChanged() override;
    void DoReportSubsetChanged() override;
    void HandleSampleInfoModified(Rtl::TObject* sender, BaseModel::IEMRoot* root, const std::string& propertyName,
                                  BaseModel::TModificationType type) override;

private:
    // Sends the change out with this analysis as the root and always as an update, so the property
    // name is the one thing by which listeners can tell such changes apart.
    void Announce(const std::string& name) { Modified(AsEMRoot(), name, BaseModel::mtUpdate); }
    void HandleBatchAction(BaseRuntime::IPubArticle* article);
    void DiscoverGenes(BaseModel::IExperimentDataSource* data, BaseModel::ISampleSubset* subset, bool external);
    void FillPairable(IRelQuantSampleInfoList* list, TRelQuantDataType type);
    void FillCalibratorInfo(BaseStore::IEMList* list, BaseModel::IExperimentDataSource* data,
                            BaseModel::ISampleSubset* subset, TRelQuantDataTypeSet types, bool external);
    void SetInConversionAll(Rtl::TObject* context, bool value);
    void PostSubordinateUpdate();
    // The first half of a two-step update: the pair is only remembered here, and the genes are
    // regrouped later when UpdateSubordinateAnalyses runs from the message window. Between the two
    // steps FData still shows the old grouping.
    void QueueChange(std::int32_t position, std::int32_t channel);
    void HandleChangedObject(BaseModel::IEMRoot* object, const std::string& name);
    void AssignGene(const std::string& target, std::int32_t channel, const std::vector<std::int32_t>& positions,
                    TRelQuantDataType type);
    Rtl::Intf<QuantModel::IStdCurve> FindStoredCurve(IRelQuantData* data);
    // Holds a template's locations against the expected sample kind, the expected data type and
    // the positions in the subset. The pairing name is passed along so that text added to messages
    // can say which pairing it concerns.
    bool CheckTemplateLocations(IPairingSampleInfoList* locations, QuantModel::TQuantSampleType expectedKind,
                                TRelQuantDataType expectedType, const std::string& pairing,
                                const std::set<std::int32_t>& subsetPositions, Rtl::TStrings* messages);
    std::int32_t AnlsPairableCount();
    std::int32_t GeneCount();

    bool FManualPairing = false;
    TRQDisplayOptionsSet FDisplayOptions;
    // While AutoPair runs, this list is inside BeginUpdate and EndUpdate, so its listeners should
    // not count on a notice for each added pairing.
    Rtl::Intf<IRelQuantPairingList> FPairings;
    Rtl::Intf<IRelQuantResultContainer> FResultContainer;
    Rtl::Intf<IGeneInfoList> FGeneInfo;
    // The order matters: pairing samples and calibrator locations store an index into this list as
    // their gene. Moving or removing an entry would make such stored indexes point at another
    // gene.
    Rtl::Intf<IRelQuantDataList> FData;
    bool FExtRef = false;
    std::string FExtRefName;
    std::string FQuantTypeDesc;
    QuantModel::TQuantStatMethod FStatMethod = QuantModel::qsMean;
    double FCorrectionFactor = 1.0;
    // Starts at 1.0, the value that leaves a product unchanged.
    double FMultiplicationFactor = 1.0;
    bool FMultiTarget = true;
    bool FAutoCalc = false;
    // As long as this is prNotSet, automatic pairing by target name creates no pairs. The
    // one-group-against-many and plate-layout ways of pairing do not look at the rule at all.
    TPairingRule FPairingRule = prNotSet;
    // Kept apart from the target list below, although both have the same type, since a sample's
    // role decides on which side of a pairing it may stand.
    Rtl::Intf<IRelQuantSampleInfoList> FPairableReferenceSamples;
    Rtl::Intf<IRelQuantSampleInfoList> FPairableTargetSamples;
    bool FBatchActive = false;
    Rtl::Intf<BaseModel::TIntegerPairList> FPendingUpdates;
    bool FInConversion = false;
    TRQResultChartType FResultChartType = ctLog;
    // The report has its own pairings and results next to FPairings and FResultContainer, so a
    // report subset can be shown without touching the analysis' own lists.
    Rtl::Intf<IRelQuantPairingList> FReportPairings;
    Rtl::Intf<IRelQuantResultList> FReportResults;
    Rtl::Intf<TRelQuantMessageHandler> FMessageWindow;
    bool FUseExternalStdCurve = false;
};

} // namespace RelQuantModel
