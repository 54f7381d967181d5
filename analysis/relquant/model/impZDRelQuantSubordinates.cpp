// The genes' own quantification analyses kept in step with the sample editor: edits are queued and regrouped on
// the main thread (one regrouping per burst), genes made, emptied and renumbered; and the standard curve each new
// gene analysis starts from.

#include "analysis/quantification/quant/intStdCurve.h"
#include "analysis/quantification/quant/intStdCurveQuery.h"
#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/impZDSampleProperty.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"

#include <map>
#include <set>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
// Each link may be missing: no data source, no sample info set, no entry for the position. All of
// these end in null, which lets the three helpers below fall back to a default instead of testing
// each step themselves.
Intf<IProperty> SubordinateProperty(IExperimentDataSource* data, std::int32_t position, const std::string& name, std::int32_t channel) {
    Intf<IAnlsAndSampleInfo> infos = data ? data->GetAnlsAndSampleInfo() : nullptr;
    Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(position) : nullptr;
    return info ? info->PropertyByType(name, channel) : nullptr;
}

// A position that replicates nothing is its own head. If position 5 is marked as a replicate of 3,
// the result is 3; for position 3 itself GetReplOf is negative or the property is missing, and the
// result is again 3. Channel -1 is passed because this property does not belong to a channel.
std::int32_t GroupHeadOf(IExperimentDataSource* data, std::int32_t position) {
    Intf<IProperty> p = SubordinateProperty(data, position, "Replicate of", -1);
    Intf<IGeneralReplicateProperty> r = p ? Rtl::Supports<IGeneralReplicateProperty>(p) : nullptr;
    const std::int32_t of = r ? r->GetReplOf() : -1;
    return of >= 0 ? of : position;
}

// A missing property reads as dtNone, the same value the regrouping takes to mean that the
// position belongs to no gene on this channel.
TRelQuantDataType TypeAt(IExperimentDataSource* data, std::int32_t position, std::int32_t channel) {
    Intf<IProperty> p = SubordinateProperty(data, position, "Target Type", channel);
    Intf<IRelQuantTargetTypeProperty> t = p ? Rtl::Supports<IRelQuantTargetTypeProperty>(p) : nullptr;
    return t ? t->GetTargetType() : dtNone;
}

std::string NameAt(IExperimentDataSource* data, std::int32_t position, std::int32_t channel) {
    Intf<IProperty> p = SubordinateProperty(data, position, "Target Name", channel);
    return p ? p->GetAsString() : std::string();
}
} // namespace

// ---- Queueing

void TRelQuantAnalysis::PostSubordinateUpdate() {
    // Without a message window nothing is posted, and the queued pairs simply stay in
    // FPendingUpdates.
    if (FMessageWindow) FMessageWindow->PostSingleMessage();
}

// Records that a position and channel need regrouping, but does no regrouping itself. Positions
// outside this analysis' own subset are dropped here, so the queue holds only samples the analysis
// contains. During a batch the pair is stored without a message; HandleBatchAction posts one for
// the whole batch when it ends.
void TRelQuantAnalysis::QueueChange(std::int32_t position, std::int32_t channel) {
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    if (!samples || samples->IndexOfPosition(position) < 0) return;
    FPendingUpdates->AddPair(position, channel);
    if (!FBatchActive) PostSubordinateUpdate();
}

// Articles that carry something other than a batch action are ignored. Any action type other than
// baBegin is taken as the end of the batch.
void TRelQuantAnalysis::HandleBatchAction(IPubArticle* article) {
    Intf<IVodRoot> root = article ? Rtl::Supports<IVodRoot>(article) : nullptr;
    auto* batch = root ? dynamic_cast<TBatchActionArticle*>(root->GetObject()) : nullptr;
    if (!batch) return;
    if (batch->GetActionType() == baBegin) {
        FBatchActive = true;
        return;
    }
    // The flag has to be down before the posted message is handled, since
    // UpdateSubordinateAnalyses returns at once while it is set and the queued pairs would then go
    // on waiting.
    FBatchActive = false;
    if (FPendingUpdates->GetPairCount() > 0) PostSubordinateUpdate();
}

void TRelQuantAnalysis::HandleSampleInfoModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                                 TModificationType type) {
    TProgramAnalysis::HandleSampleInfoModified(sender, root, propertyName, type);
    // Property changes that arrive during a conversion are not treated as edits; beyond the base
    // class's handling they cause no queueing or recalculation here.
    if (FInConversion || !root) return;
    if (type == mtUpdate) {
        HandleChangedObject(root, propertyName);
    } else if (type == mtRefresh) {
        // A refresh may deliver a list of changed objects, each of which is then handled as if it
        // had been updated singly. A refresh whose root is not a list is ignored here.
        if (Intf<IEMList> list = Rtl::Supports<IEMList>(root))
            for (std::int32_t i = 0; i < list->GetCount(); ++i) HandleChangedObject(list->GetItems(i).get(), propertyName);
    }
}

// Sorts one property change by its cost. Target type and name changes alter which gene a sample
// belongs to and are queued; efficiency and Cp range changes leave the grouping alone and act on
// the existing gene directly; a changed replicate link regroups at once. The grouping cases apply
// only when FMultiTarget is set.
void TRelQuantAnalysis::HandleChangedObject(IEMRoot* object, const std::string& name) {
    Intf<ISampleProperty> property = Rtl::Supports<ISampleProperty>(object);
    if (Intf<IChannelProperty> channelProperty = Rtl::Supports<IChannelProperty>(object)) {
        if (!property) return;
        const std::int32_t channel = channelProperty->GetChannel();
        const std::int32_t position = property->GetPosition();
        if (name == "TargetType" || name == "name") {
            if (FMultiTarget) QueueChange(position, channel);
        } else if (name == "SyncRepl") {
            // SyncRepl can come from other channel properties too, so it counts only when the
            // sender holds a target type or target name, the two values that decide the gene.
            if (FMultiTarget && (Rtl::Supports<IRelQuantTargetTypeProperty>(object) || Rtl::Supports<ITargetNameProperty>(object)))
                QueueChange(position, channel);
        } else if (name == "Efficiency") {
            Intf<IRelQuantEfficiencyProperty> efficiency = Rtl::Supports<IRelQuantEfficiencyProperty>(object);
            // The index stays -1 both when the object is no efficiency property and when the
            // position has no gene on this channel, so one test covers both cases.
            const std::int32_t gene = efficiency ? FData->IndexOfPosition(position, channel) : -1;
            if (gene < 0) return;
            Intf<IBaseQuantAnalysis> quant = FData->GetData(gene)->GetQuant();
            Intf<IStdCurve> curve = quant->GetStandardCurve();
            // Only a curve that is itself built from an efficiency follows the edited value. An
            // in-run or external curve of another type is left as it is.
            if (curve && curve->GetCurveType() == ctEfficiency) quant->UseStandardEfficiency(efficiency->GetEfficiency(), true);
        } else if (name == "CpRangeHigh" || name == "CpRangeLow") {
            if (!Rtl::Supports<IQuantCpRangeProperty>(object)) return;
            const std::int32_t gene = FData->IndexOfPosition(position, channel);
            if (gene < 0) return;
            Intf<IBaseQuantAnalysis> quant = FData->GetData(gene)->GetQuant();
            const std::int32_t at = quant->GetSampleList()->IndexOfPosition(position);
            if (at < 0) return;
            Intf<IQuantAnalysisSample> sample = quant->GetQuantSample(at);
            const TQuantSampleType kind = sample->GetSampleType();
            // A new Cp range discards the calculation only if the sample is included and serves as
            // positive calibrator or standard. For other samples this handler leaves the results
            // standing.
            if (sample->GetIsIncluded() && (kind == qsPosCalibrator || kind == qsStandard)) InvalidateCalculation();
        }
        return;
    }
    // Objects with a channel have already returned above, so this part sees only properties that
    // apply to a whole position, and has to look at every active channel itself.
    if (name != "ReplicateOf") return;
    Intf<IGeneralReplicateProperty> replicate = Rtl::Supports<IGeneralReplicateProperty>(object);
    if (!replicate || !property || !FMultiTarget) return;
    const std::int32_t position = property->GetPosition();
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    if (!samples || samples->IndexOfPosition(position) < 0) return;
    // The head is taken from the property that was just changed, not looked up through
    // GroupHeadOf. A negative value means the link was removed, and the position is then compared
    // with its own settings.
    const std::int32_t head = replicate->GetReplOf() >= 0 ? replicate->GetReplOf() : position;
    Intf<IAnlsAndSampleInfo> infos = GetExpData() ? GetExpData()->GetAnlsAndSampleInfo() : nullptr;
    const std::int32_t channels = infos ? infos->GetActiveChannelCount() : 0;
    std::vector<std::int32_t> positions, changedChannels;
    for (std::int32_t c = 0; c < channels; ++c) {
        const std::int32_t gene = FData->IndexOfPosition(position, c);
        // Channels where the link makes no difference are left out. Say position 5 has gene A on
        // channel 0 and now replicates 3, whose target there is B: the pair (5, 0) is added. If on
        // channel 1 position 5 has no gene and the head's type is dtNone, nothing is added for it.
        const bool changed = gene >= 0 ? NameAt(GetExpData().get(), head, c) != FData->GetData(gene)->GetGeneInfo()->GetTargetName()
                                       : TypeAt(GetExpData().get(), head, c) != dtNone;
        if (!changed) continue;
        positions.push_back(position);
        changedChannels.push_back(c);
    }
    // Runs at once instead of going through the queue. Passing false moves only this position,
    // because the other members of its old replicate group did not change their link.
    if (!positions.empty()) UpdateSubordinateAnalyses(positions, changedChannels, false);
}

void TRelQuantAnalysis::UpdateSubordinateAnalyses() {
    // A message can arrive after a batch has begun or after the queue was already emptied; both
    // end here. In the first case the pairs remain queued until the batch end posts again.
    if (FBatchActive || FPendingUpdates->GetPairCount() == 0) return;
    std::vector<std::int32_t> positions, channels;
    for (std::int32_t i = 0; i < FPendingUpdates->GetPairCount(); ++i) {
        Intf<IIntegerPair> pair = FPendingUpdates->GetItems(i);
        positions.push_back(pair->GetX());
        channels.push_back(pair->GetY());
    }
    UpdateSubordinateAnalyses(positions, channels, true);
    // Cleared only after the regrouping has returned, so if it throws, the pairs are still queued.
    FPendingUpdates->Clear();
}

// ---- Regrouping

void TRelQuantAnalysis::UpdateSubordinateAnalyses(const std::vector<std::int32_t>& positions,
                                                  const std::vector<std::int32_t>& channels, bool fromQueue) {
    // FData and FGeneInfo are parallel lists: an index found in one is used directly in the other,
    // here and in AssignGene. Genes must therefore be added to and deleted from both, and a
    // difference in length stops the work before anything is changed.
    if (ItemCountOf(FData.get()) != ItemCountOf(FGeneInfo.get()))
        throw Rtl::EAssertionFailed("Gene Info and Subordinate Analyses have a different count");
    ClearPairableSamples();
    IExperimentDataSource* data = GetExpData().get();
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> subsetSamples = subset ? subset->GetSampleList() : nullptr;
    const std::size_t n = positions.size();
    Intf<IEMList> dataList = Rtl::As<IEMList>(FData);
    dataList->BeginUpdate();
    try {
        // First pass, which only collects. The genes are asked for positions and replicate groups,
        // answers that removing samples would change. If two replicates are queued and the first
        // were taken out straight away, the second would no longer be found in its gene.
        std::vector<std::vector<std::int32_t>> moves(n);
        std::map<std::int32_t, std::vector<std::int32_t>> fromGene;
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t gene = FData->IndexOfPosition(positions[k], channels[k]);
            if (gene >= 0 && fromQueue) {
                Intf<IRelQuantData> d = FData->GetData(gene);
                const std::int32_t at = d->GetQuant()->GetSampleList()->IndexOfPosition(positions[k]);
                // For a queued change the whole replicate group moves along with the edited
                // sample, starting from its base position. If the analysis does not list the
                // sample, the position itself is used as the base.
                Intf<IIntegerList> group = d->GetReplicatePositions(at >= 0 ? d->GetSample(at)->GetBasePosition() : positions[k], true);
                for (std::int32_t i = 0; i < group->GetCount(); ++i) moves[k].push_back(group->GetItems(i));
            } else if (gene < 0 && fromQueue) {
                // With no gene there is no analysis to ask for the group, so it is worked out from
                // the sample info. If 4 and 5 replicate 3 and position 5 is queued, the head is 3
                // and the loop gathers 3, 4 and 5, as far as they are in the subset.
                const std::int32_t head = GroupHeadOf(data, positions[k]);
                for (std::int32_t i = 0; i < ItemCountOf(subsetSamples.get()); ++i) {
                    const std::int32_t p = subsetSamples->GetSampleItems(i)->GetPosition();
                    if (p == head || GroupHeadOf(data, p) == head) moves[k].push_back(p);
                }
            } else {
                moves[k].push_back(positions[k]);
            }
            if (gene >= 0) {
                std::vector<std::int32_t>& gathered = fromGene[gene];
                gathered.insert(gathered.end(), moves[k].begin(), moves[k].end());
            }
        }
        // Second pass: what was gathered is taken out of the old genes, both from the analysis'
        // subset and from the gene info's positions, which have to agree. Gathering per gene lets
        // each sample list be updated once, however many pairs touched it. A position may occur
        // twice in the list, hence the test before Delete.
        for (auto& [gene, gathered] : fromGene) {
            Intf<IRelQuantData> d = FData->GetData(gene);
            Intf<IEMList> samples = Rtl::As<IEMList>(d->GetQuant()->GetSampleList());
            Intf<ISampleSubset> own = Rtl::As<ISubsetAnalysis>(d->GetQuant())->GetSubset();
            Intf<IIntegerList> genePositions = d->GetGeneInfo()->GetSamplePositions();
            samples->BeginUpdate();
            for (std::int32_t p : gathered) {
                own->RemoveSample(p);
                const std::int32_t at = genePositions->IndexOfInteger(p);
                if (at >= 0) genePositions->Delete(at);
            }
            samples->EndUpdate();
            d->GetQuant()->UpdateSampleList(true);
        }
        struct TGroup {
            std::string Target;
            std::int32_t Channel;
            TRelQuantDataType Type;
            std::vector<std::int32_t> Positions;
        };
        // Third pass: pairs that now share target, channel and type are joined, so AssignGene is
        // called once for each group. The vector keeps the order of first appearance, and the map
        // stores indices because pointers into the vector could become invalid as it grows.
        std::vector<TGroup> groups;
        std::map<std::string, std::size_t> byKey;
        for (std::size_t k = 0; k < n; ++k) {
            const TRelQuantDataType type = TypeAt(data, positions[k], channels[k]);
            // A position whose type is now dtNone has already left its old gene above and gets no
            // new one.
            if (type == dtNone) continue;
            const std::string target = NameAt(data, positions[k], channels[k]);
            const std::string key = target + std::to_string(channels[k]) + std::to_string(static_cast<int>(type));
            auto found = byKey.find(key);
            if (found == byKey.end()) {
                found = byKey.emplace(key, groups.size()).first;
                groups.push_back({target, channels[k], type, {}});
            }
            std::vector<std::int32_t>& into = groups[found->second].Positions;
            into.insert(into.end(), moves[k].begin(), moves[k].end());
        }
        for (const TGroup& g : groups) AssignGene(g.Target, g.Channel, g.Positions, g.Type);
    } catch (...) {
        // The update bracket must be closed on the failure path too, or the list would stay in its
        // updating state after the exception has passed on.
        dataList->EndUpdate();
        throw;
    }
    dataList->EndUpdate();

    Intf<IEMList> pairings = FPairings->GetEMList();
    pairings->BeginUpdate();
    try {
        // Emptied genes are removed only now, after AssignGene, which may refill one of them or
        // use the first one as a model for a new gene. Going from the end down keeps the indices
        // still to be visited valid after each deletion.
        for (std::int32_t g = ItemCountOf(FData.get()) - 1; g >= 0; --g) {
            Intf<ISampleSubset> own = Rtl::As<ISubsetAnalysis>(FData->GetData(g)->GetQuant())->GetSubset();
            if (ItemCountOf(own->GetSampleList().get()) > 0) continue;
            // The genes behind the deleted one move down by one, and the pairings must follow.
            // Ascending order matters: with g = 2, index 3 becomes 2 and then 4 becomes 3. In
            // descending order 4 would become 3 and then be lowered again to 2.
            for (std::int32_t j = g; j < ItemCountOf(FData.get()); ++j)
                for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) FPairings->GetPairing(i)->UpdateDataIndex(j, j - 1);
            dataList->Delete(g, true);
            Rtl::As<IEMList>(FGeneInfo)->Delete(g, true);
        }
        // The lookup must come after the deletions, when the gene indices are final. A position
        // that no longer has a gene hands a negative index to the pairings.
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t gene = FData->IndexOfPosition(positions[k], channels[k]);
            for (std::int32_t i = 0; i < FPairings->GetCount(); ++i)
                FPairings->GetPairing(i)->UpdateLocation(positions[k], channels[k], gene);
        }
    } catch (...) {
        pairings->EndUpdate();
        throw;
    }
    pairings->EndUpdate();
    // The results are rebuilt from the pairings as they now stand, and the pairable samples,
    // dropped at the start, are made again last, from the final genes.
    Rtl::As<IEMRoot>(FResultContainer)->Clear(true, true);
    for (std::int32_t i = 0; i < FPairings->GetCount(); ++i) AddPairToResults(FPairings->GetPairing(i).get());
    InvalidateCalculation();
    CreatePairableSamples();
}

// Puts the positions into the gene with this target, channel and type, creating gene info,
// analysis and standard curve if there is none yet. The caller must already have taken the
// positions out of their former gene and holds the data list's update bracket.
void TRelQuantAnalysis::AssignGene(const std::string& target, std::int32_t channel, const std::vector<std::int32_t>& positions,
                                   TRelQuantDataType type) {
    Intf<IAnalysisTypeList> types = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes();
    Intf<IAnalysisType> own, subordinate;
    for (std::int32_t i = 0; types && i < ItemCountOf(types.get()); ++i) {
        Intf<IAnalysisType> t = types->GetItemsImpl(i);
        Intf<IObjectClass> cls = t ? t->GetAnalysisClass() : nullptr;
        if (!cls) continue;
        if (!own && cls->GetNativeClass() == &StaticClass()) own = t;
        if (subordinate) continue;
        // A new gene must get the same kind of analysis as the existing ones, so the class of the
        // first gene decides, even if that gene has just been emptied. Only when there are no
        // genes at all is the type chosen by its description, FQuantTypeDesc.
        if (ItemCountOf(FData.get()) > 0) {
            Intf<IEMRoot> first = Rtl::As<IEMRoot>(FData->GetData(0)->GetQuant());
            Intf<IObjectClass> firstClass = first->GetObjectClass();
            if (firstClass && cls->GetNativeClass() == firstClass->GetNativeClass()) subordinate = t;
        } else if (cls->GetDescription() == FQuantTypeDesc) {
            subordinate = t;
        }
    }
    if (!subordinate) {
        ReportSilently(7239, NelkoES_Warning, "Unable to find subordinate analysis type, can't update subordinate analyses after sample editor changes.");
        return;
    }
    // Also finds a gene emptied earlier in the same regrouping, since those are not deleted yet.
    // It is then filled again and keeps its analysis and curve.
    const std::int32_t existing = FGeneInfo->IndexOfGeneInfo(target, channel, type, false);
    if (existing >= 0) {
        Intf<IRelQuantData> d = FData->GetData(existing);
        Intf<IEMList> samples = Rtl::As<IEMList>(d->GetQuant()->GetSampleList());
        Intf<ISampleSubset> own = Rtl::As<ISubsetAnalysis>(d->GetQuant())->GetSubset();
        samples->BeginUpdate();
        for (std::int32_t p : positions) {
            d->GetGeneInfo()->GetSamplePositions()->AddInteger(p);
            own->AddSample(p, true);
        }
        samples->EndUpdate();
        d->GetQuant()->UpdateSampleList(true);
        return;
    }
    Intf<IBaseRunProgramList> programs = RunProgramsOf(GetExpData().get());
    // From here until AddData below, FGeneInfo is one entry longer than FData. The new entry goes
    // into both lists before the method ends normally, which keeps their indices matched.
    const std::int32_t at =
        FGeneInfo->AddGeneInfo(target, programs ? programs->GetDetectionFormat().get() : nullptr, channel, type, false);
    Intf<IGeneInfo> gene = FGeneInfo->GetGeneInfo(at);
    for (std::int32_t p : positions) gene->GetSamplePositions()->AddInteger(p);
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    setup->Initialize(static_cast<Rtl::IInterface*>(GetExpData().get()), own.get());
    setup->SetSubset(GetSubset().get());
    setup->SetProgramNo(GetProgramInfo()->GetSelectedProgram());
    setup->SetAnalysisType(subordinate.get());
    // The new gene takes over the settings of the first gene's analysis, so that it is calculated
    // like the others. With no gene to copy from, or if either side is not a TPersistent, the
    // setup keeps the values it has.
    if (Intf<IProgramSetupInfo> analysisSetup = setup->GetAnalysisSetup())
        if (ItemCountOf(FData.get()) > 0)
            if (auto* target = dynamic_cast<Rtl::TPersistent*>(analysisSetup.get()))
                if (auto* source = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(FData->GetData(0)->GetQuant())->GetObject()))
                    target->Assign(source);
    const std::int32_t made = FData->AddData(setup.get(), gene.get());
    // Comes last because it needs the finished analysis and reads the efficiency from the gene's
    // first position, which was filled in above.
    SetupStdCurve(FData->GetData(made).get());
}

// ---- Standard curves

Intf<IStdCurve> TRelQuantAnalysis::FindStoredCurve(IRelQuantData* data) {
    // The analysis' own persistence manager is preferred; the one from the provider service is
    // used only if there is none. If neither is available, the method ends below with a warning
    // and null, and SetupStdCurve falls back to an efficiency.
    Intf<IPersistenceMgr> manager = GetPersistenceMgr();
    if (!manager && NelkoInstalled())
        if (Intf<IServiceManager> services = Nelko()->GetServiceManager())
            if (Intf<IEMExpProvider> provider = Rtl::Supports<IEMExpProvider>(services->GetService(IEMExpProvider::IID)))
                manager = provider->GetPersistenceMgr();
    Intf<IStdCurveQueryTool> tool;
    try {
        tool = manager ? Rtl::Supports<IStdCurveQueryTool>(manager->GetQueryTool("StdCurveQuery")) : nullptr;
    } catch (const Rtl::Exception&) {
        tool = nullptr; // the schema knows no such tool: the same as none
    }
    if (!tool) {
        ReportSilently(7238, NelkoES_Warning, "No Std Curve Query Tool is available.");
        return nullptr;
    }
    Intf<IBaseQuantAnalysis> quant = data->GetQuant();
    Intf<IChannelRatio> ratio = quant->GetChannelRatio();
    Intf<IStdCurve> curve = quant->GetStandardCurve();
    // The stored curve has to suit this gene, so the query is given its target name, its channel
    // ratio, whether its present curve is linear and whether GetCC returns anything. Without a
    // ratio, null is passed for both channels.
    Intf<IQueryResults> hits = tool->ExecuteStdCurveQuery(
        Rtl::As<ISubsetAnalysis>(quant)->GetCC() != nullptr, ratio ? ratio->GetNumerator().get() : nullptr,
        ratio ? ratio->GetDenominator().get() : nullptr, curve && curve->GetMethod() == scmLinear,
        data->GetGeneInfo()->GetTargetName(), true);
    Intf<IPersistentProxy> chosen;
    double newest = 0;
    for (std::int32_t i = 0; hits && i < hits->GetCount(); ++i) {
        // The comparison is strict, so the earlier hit wins a tie: creation values 3, 7, 7 choose
        // the second hit.
        Intf<IPersistentProxy> hit = hits->GetItems(i);
        // The newest by creation date; hits without dates still give the first one rather than none.
        if (hit && (!chosen || hit->GetCreated() > newest)) {
            newest = hit->GetCreated();
            chosen = hit;
        }
    }
    if (!chosen) return nullptr;
    Intf<Rtl::IInterface> loaded = manager->LoadObject(chosen->GetObjectId());
    if (Intf<IStdCurve> found = loaded ? Rtl::Supports<IStdCurve>(loaded) : nullptr) return found;
    // The stored object may be of a class that is not a curve itself but can be turned into one.
    // The conversion is tried only if StdCurve is listed among the targets for that class;
    // otherwise the hit is reported and dropped.
    const std::string cls = chosen->GetObjClass();
    Rtl::TStringList targets;
    if (ConversionManager()->GetConversionTargets(cls, &targets) && targets.IndexOf("StdCurve") >= 0) {
        Intf<Rtl::IInterface> converted;
        ConversionManager()->Convert(cls, "StdCurve", loaded.get(), converted);
        if (Intf<IStdCurve> found = converted ? Rtl::Supports<IStdCurve>(converted) : nullptr) return found;
    }
    ReportSilently(7237, NelkoES_Warning, "Std CurveQuery Query returned an item of class \"" + cls + "\" that does not support the IStdCurve interface");
    return nullptr;
}

// Gives a new gene its starting curve: from the run's own standards, from a stored curve, or from
// an efficiency as the last resort. The efficiency is determined first because several of the
// branches below fall back on it.
void TRelQuantAnalysis::SetupStdCurve(IRelQuantData* data) {
    Intf<IBaseQuantAnalysis> quant = data ? data->GetQuant() : nullptr;
    if (!quant) return;
    double efficiency = 2.0;
    Intf<IGeneInfo> gene = data->GetGeneInfo();
    Intf<IIntegerList> positions = gene->GetSamplePositions();
    if (FMultiTarget && positions && positions->GetCount() > 0) {
        Intf<ISubsetAnalysis> own = Rtl::As<ISubsetAnalysis>(quant);
        // The gene's first sample speaks for the whole gene. If the gene has external data, its
        // positions refer to the data source of its own analysis, not to that of this one, so the
        // property must be read there.
        Intf<IExperimentDataSource> source = gene->GetExternalData() ? own->GetExpData() : GetExpData();
        Intf<IProperty> p = SubordinateProperty(source.get(), positions->GetItems(0), "Efficiency", data->GetChannelIndex());
        if (Intf<IRelQuantEfficiencyProperty> e = p ? Rtl::Supports<IRelQuantEfficiencyProperty>(p) : nullptr)
            efficiency = e->GetEfficiency();
    }
    // Without manual pairing the standards are not even counted; the efficiency is used however
    // many there are.
    if (!FManualPairing) {
        quant->UseStandardEfficiency(efficiency, true);
        return;
    }
    // Three or more concentrations give an in-run curve. With exactly one, a stored curve is
    // looked for; with none, only if FUseExternalStdCurve is set. Two concentrations go straight
    // to the efficiency, as do one or none when FMultiTarget is off.
    const std::int32_t standards = quant->StandardConcentrationCount();
    if (standards >= 3) {
        quant->UseInRunCurve();
    } else if (FMultiTarget && (standards == 1 || (standards == 0 && FUseExternalStdCurve))) {
        if (Intf<IStdCurve> stored = FindStoredCurve(data))
            quant->ApplyExternalStdCurve(stored.get());
        else
            quant->UseStandardEfficiency(efficiency, true);
    } else {
        quant->UseStandardEfficiency(efficiency, true);
    }
}

} // namespace RelQuantModel
