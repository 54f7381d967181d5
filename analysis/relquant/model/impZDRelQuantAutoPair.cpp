// Automatic pairing of a relative quantification: target with reference replicate groups by target and sample
// names, by a single group against many, or by plate layout, each with its calibrators when they are unique.

#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSample.h"

#include <set>
#include <vector>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

namespace RelQuantModel {

namespace {

// Ignores case, so in a set of names "Actin" and "ACTIN" are one entry and the spelling inserted
// first is the one that stays.
struct TAutoPairNameOrder {
    bool operator()(const std::string& a, const std::string& b) const { return Rtl::CompareText(a, b) < 0; }
};

// One run of AutoPair: the four target-grouping lists and the working lists.
class TAutoPairRun {
public:
    // Keeps a plain pointer, so the analysis must outlive the run. AutoPair meets this by using a
    // temporary that ends within the call.
    explicit TAutoPairRun(TRelQuantAnalysis* analysis) : FAnalysis(analysis) {}

    void Run();

private:
    using TNames = std::set<std::string, TAutoPairNameOrder>;

    // A nil list counts as empty, which lets the loops below run over a list that may be absent
    // without a check of their own.
    static std::int32_t Count(Rtl::IInterface* list) { return ItemCountOf(list); }
    static Intf<ISampleGroupingList> Groupings(ITargetGrouping* g) { return g->GetSampleGroupings(); }
    static std::int32_t GroupingCount(ITargetGrouping* g) { return Count(Groupings(g).get()); }

    void Warn(const std::string& message) { FAnalysis->PublishPairWarning(message); }
    // The set is already sorted and free of duplicates, so the text lists each name once, in an
    // order that ignores case.
    std::string CommaText(const TNames& names) {
        Rtl::TStringList list;
        for (const std::string& n : names) list.Add(n);
        return TRelQuantAnalysis::CommaText(&list);
    }

    Intf<IPairingSampleInfo> CalibratorOf(const std::string& target, ITargetGroupingList* calibrators);
    void AddLocation(IRelQuantPairing* pairing, std::int32_t base, std::int32_t gene);
    void AddLocation(IRelQuantPairing* pairing, IPairingSampleInfo* location) {
        AddLocation(pairing, location->GetBasePosition(), location->GetDataIndex());
    }
    void AddLocations(IRelQuantPairing* pairing, ISampleGrouping* grouping);
    void AddReplicateGroup(IRelQuantPairing* pairing, std::int32_t base, std::int32_t gene);
    void Offer(IRelQuantPairing* pairing);
    void CheckMultipleCalibrators(ITargetGroupingList* list);
    bool DuplicateSamples(bool named);
    bool PairNamed();
    void PairTwo(ITargetGrouping* g, ITargetGrouping* h);
    void PairOneToMean(ITargetGrouping* g, ITargetGroupingList* other, ITargetGroupingList* cg, ITargetGroupingList* cl);
    bool TryOneToMany(ITargetGroupingList* single, ITargetGroupingList* many, ITargetGroupingList* cs,
                      ITargetGroupingList* cn);
    void PairByLayout();
    void Layout(std::int32_t gene, TRQSampleType wanted, std::vector<int>& codes, IPairingSampleInfoList* locations);

    TRelQuantAnalysis* FAnalysis;
    // Groupings of target unknowns, reference unknowns, target calibrators and reference
    // calibrators, in that order. Run fetches them from the visitor and may delete their nameless
    // entry before pairing, so the pairing methods must not be called earlier.
    Intf<ITargetGroupingList> T, R, TC, RC;
    Intf<ISampleList> FFullList;
    // Used twice in a run: first for targets with several calibrators, then, after being cleared,
    // for target and sample names that found no partner.
    TNames M;
};

// Answers a calibrator only if the choice is unique: the target has exactly one sample grouping
// and that grouping exactly one location. With none or several the answer is nil, and the callers
// then pair without calibrators instead of picking one.
Intf<IPairingSampleInfo> TAutoPairRun::CalibratorOf(const std::string& target, ITargetGroupingList* calibrators) {
    Intf<ITargetGrouping> g = calibrators ? calibrators->FindTargetGrouping(target) : nullptr;
    if (!g || GroupingCount(g.get()) != 1) return nullptr;
    Intf<IPairingSampleInfoList> locations = Groupings(g.get())->GetSampleGrouping(0)->GetSampleLocations();
    return Count(locations.get()) == 1 ? locations->GetPairingSampleInfo(0) : nullptr;
}

// The gene must be a valid index into the analysis' data. The base position is translated into an
// index in that gene's own sample list, because the same position can sit at different indexes in
// different genes. A position the gene does not contain adds nothing and raises no error.
void TAutoPairRun::AddLocation(IRelQuantPairing* pairing, std::int32_t base, std::int32_t gene) {
    Intf<IRelQuantData> data = FAnalysis->GetData()->GetData(gene);
    const std::int32_t at = data->GetQuant()->GetSampleList()->IndexOfPosition(base);
    if (at >= 0) pairing->AddSample(data->GetSample(at).get(), gene);
}

void TAutoPairRun::AddLocations(IRelQuantPairing* pairing, ISampleGrouping* grouping) {
    Intf<IPairingSampleInfoList> locations = grouping->GetSampleLocations();
    for (std::int32_t i = 0; i < Count(locations.get()); ++i) AddLocation(pairing, locations->GetPairingSampleInfo(i).get());
}

// Asks the gene for the positions that belong to the base and adds each as a sample of its own.
// AddLocations, in contrast, adds just the base position of each location it is given.
void TAutoPairRun::AddReplicateGroup(IRelQuantPairing* pairing, std::int32_t base, std::int32_t gene) {
    Intf<IIntegerList> positions = FAnalysis->GetData()->GetData(gene)->GetReplicatePositions(base, true);
    for (std::int32_t i = 0; i < positions->GetCount(); ++i) AddLocation(pairing, positions->GetItems(i), gene);
}

// The last step for each pairing built here. An invalid one is reported with the reason from
// IsValid and then dropped, so one bad combination does not stop the others.
void TAutoPairRun::Offer(IRelQuantPairing* pairing) {
    std::string message;
    if (pairing->IsValid(message)) {
        // Just checked: adding need not check it again.
        FAnalysis->AddPairing(pairing, false, true);
        return;
    }
    const std::string name = Rtl::As<IEMNamedObject>(Intf<IRelQuantPairing>(pairing))->GetName();
    ReportSilently(300, NelkoES_Info, "Unable to add pair \"" + name + "\":  " + message);
}

// Gathers in M the targets whose single calibrator grouping has several locations, for example one
// calibrator name at base positions 3 and 7. Two or more groupings for one target are recorded
// silently instead and stay out of M. CalibratorOf answers nil in both cases. Nameless targets are
// passed over, as the warning could not name them.
void TAutoPairRun::CheckMultipleCalibrators(ITargetGroupingList* list) {
    for (std::int32_t i = 0; i < Count(list); ++i) {
        Intf<ITargetGrouping> g = list->GetTargetGrouping(i);
        if (g->GetTargetName().empty()) continue;
        const std::int32_t n = GroupingCount(g.get());
        if (n == 1) {
            if (Count(Groupings(g.get())->GetSampleGrouping(0)->GetSampleLocations().get()) > 1) M.insert(g->GetTargetName());
        } else if (n >= 2) {
            ReportSilently(307, NelkoES_Warning, "An error occurred getting calibrator information for auto pairing.");
        }
    }
}

// Tells whether a sample name occurs in more than one place, which decides in Run if names can be
// used for pairing. The named flag changes one case only: the same name for target and reference
// at one shared base position. With target names that counts as a duplicate, because the name
// links the two; without them it is just one well measured for both.
bool TAutoPairRun::DuplicateSamples(bool named) {
    struct TGroupings {
        std::vector<Intf<ISampleGrouping>> Items;
    };
    auto collect = [&](ITargetGroupingList* list) {
        TGroupings all;
        for (std::int32_t i = 0; i < Count(list); ++i) {
            Intf<ISampleGroupingList> groupings = Groupings(list->GetTargetGrouping(i).get());
            for (std::int32_t k = 0; k < Count(groupings.get()); ++k) all.Items.push_back(groupings->GetSampleGrouping(k));
        }
        return all;
    };
    // Looks at one side alone. A name is repeated if one grouping spans different base positions
    // or if two groupings carry the same name without regard to case.
    auto withinList = [](const TGroupings& side) {
        for (std::size_t i = 0; i < side.Items.size(); ++i) {
            Intf<IPairingSampleInfoList> locations = side.Items[i]->GetSampleLocations();
            for (std::int32_t k = 1; k < Count(locations.get()); ++k)
                if (locations->GetPairingSampleInfo(k)->GetBasePosition() != locations->GetPairingSampleInfo(0)->GetBasePosition())
                    return true;
            for (std::size_t j = i + 1; j < side.Items.size(); ++j)
                if (Rtl::SameText(side.Items[i]->GetSampleName(), side.Items[j]->GetSampleName())) return true;
        }
        return false;
    };
    const TGroupings targets = collect(T.get()), references = collect(R.get());
    if (withinList(targets) || withinList(references)) return true;
    for (const Intf<ISampleGrouping>& a : targets.Items)
        for (const Intf<ISampleGrouping>& b : references.Items) {
            if (a->GetSampleName() != b->GetSampleName()) continue;
            Intf<IPairingSampleInfoList> la = a->GetSampleLocations(), lb = b->GetSampleLocations();
            // With other than one location on either side, the two cannot be the same single well,
            // so the shared name already counts as a duplicate.
            if (Count(la.get()) != 1 || Count(lb.get()) != 1) return true;
            // Without target names, "S1" as target and reference both at base 5 passes this test
            // and is no duplicate; with the reference at base 9 it is one.
            if (la->GetPairingSampleInfo(0)->GetBasePosition() != lb->GetPairingSampleInfo(0)->GetBasePosition()) return true;
            if (named) return true;
        }
    return false;
}

// Pairs two targets sample by sample through the sample name and notes in M what has no partner.
// If g has S1 and S2 and h has S2 and S3, S2 gives one pairing, while h's name with S1 and g's
// name with S3 go to M.
void TAutoPairRun::PairTwo(ITargetGrouping* g, ITargetGrouping* h) {
    Intf<IPairingSampleInfo> cT = CalibratorOf(g->GetTargetName(), TC.get());
    Intf<IPairingSampleInfo> cR = CalibratorOf(h->GetTargetName(), RC.get());
    // Calibrators go in on both sides or not at all; a calibrator for just one of the two targets
    // is left out.
    const bool calibrated = cT && cR;
    Intf<ISampleGroupingList> mine = Groupings(g), theirs = Groupings(h);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < Count(theirs.get()); ++i) names.push_back(theirs->GetSampleGrouping(i)->GetSampleName());
    for (std::int32_t i = 0; i < Count(mine.get()); ++i) {
        Intf<ISampleGrouping> s = mine->GetSampleGrouping(i);
        Intf<ISampleGrouping> s2 = theirs->FindSampleGrouping(s->GetSampleName());
        if (!s2) {
            M.insert(h->GetTargetName() + "/" + s->GetSampleName());
            continue;
        }
        names.erase(std::find(names.begin(), names.end(), s->GetSampleName()));
        Intf<IRelQuantPairing> pairing = FAnalysis->CreatePairing("");
        AddLocations(pairing.get(), s.get());
        AddLocations(pairing.get(), s2.get());
        if (calibrated) {
            AddLocation(pairing.get(), cT.get());
            AddLocation(pairing.get(), cR.get());
        }
        Offer(pairing.get());
    }
    for (const std::string& n : names) M.insert(g->GetTargetName() + "/" + n);
}

// Makes one pairing for each sample of g and puts the groups of the same name from all partners
// into it, so the other side of the pairing consists of several targets. The list cg belongs to
// g's side and cl to the partners'. Partners without the sample are skipped; if none has it, the
// pairing is dropped without an entry in M.
void TAutoPairRun::PairOneToMean(ITargetGrouping* g, ITargetGroupingList* other, ITargetGroupingList* cg,
                                 ITargetGroupingList* cl) {
    Intf<IPairingSampleInfo> cG = CalibratorOf(g->GetTargetName(), cg);
    Intf<IPairingSampleInfoList> c =
        Rtl::As<IPairingSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
    Intf<ISampleGroupingList> mine = Groupings(g);
    for (std::int32_t i = 0; i < Count(mine.get()); ++i) {
        Intf<ISampleGrouping> s = mine->GetSampleGrouping(i);
        Intf<IRelQuantPairing> pairing = FAnalysis->CreatePairing("");
        AddLocations(pairing.get(), s.get());
        bool found = false;
        for (std::int32_t k = 0; k < Count(other); ++k) {
            Intf<ITargetGrouping> partner = other->GetTargetGrouping(k);
            Intf<ISampleGrouping> same = Groupings(partner.get())->FindSampleGrouping(s->GetSampleName());
            if (!same) continue;
            AddLocations(pairing.get(), same.get());
            found = true;
            if (!cG) continue;
            if (Intf<IPairingSampleInfo> cal = CalibratorOf(partner->GetTargetName(), cl)) {
                // Gathers the partners' calibrators for the current sample, each base position and
                // gene once, so a calibrator that is found twice is not added twice.
                if (c->IndexOfSampleInfo(cal->GetBasePosition(), cal->GetDataIndex()) < 0)
                    c->AddSampleInfo(cal->GetBasePosition(), cal->GetDataIndex(), cal->GetChannelIndex());
            } else {
                cG = nullptr; // one partner without a calibrator: none for the remaining groups either
            }
        }
        if (found) {
            // Tested only after all partners were seen, since any partner without a calibrator
            // clears cG and the ones gathered until then must stay out of this pairing too.
            if (cG) {
                AddLocation(pairing.get(), cG.get());
                for (std::int32_t k = 0; k < Count(c.get()); ++k) AddLocation(pairing.get(), c->GetPairingSampleInfo(k).get());
            }
            Offer(pairing.get());
        }
        // Emptied for each sample, also when no pairing came of it; otherwise calibrators of
        // partners that lack the next sample would slip into its pairing.
        Rtl::As<IEMList>(c)->Clear(false, true);
    }
}

// Handles one group on one side against at least two on the other. False means the lists do not
// have that shape, and nothing was created; Run then tries the sides swapped. With one target
// group and three reference groups, three pairings arise, each with the same target group. Looking
// at the first entry of many is enough, because Run comes here only when no list has more than one
// target.
bool TAutoPairRun::TryOneToMany(ITargetGroupingList* single, ITargetGroupingList* many, ITargetGroupingList* cs,
                                ITargetGroupingList* cn) {
    if (Count(single) != 1 || GroupingCount(single->GetTargetGrouping(0).get()) != 1) return false;
    if (Count(many) == 0 || GroupingCount(many->GetTargetGrouping(0).get()) < 2) return false;
    Intf<IPairingSampleInfoList> one = Groupings(single->GetTargetGrouping(0).get())->GetSampleGrouping(0)->GetSampleLocations();
    // The single group is taken from one location, so more than one, or none, cannot be handled
    // here. The exception passes through Run, which closes the list update before letting it go
    // on.
    if (Count(one.get()) != 1)
        throw Rtl::EAssertionFailed("aOne passed to " + std::string(FAnalysis->ClassName()) +
                                    "AutoPair.OneToManyOldPair does not have a single sample location");
    // Unlike CalibratorOf, this does not look up a target name; it requires the whole list to hold
    // one target with one grouping at one location.
    auto uniqueCalibrator = [&](ITargetGroupingList* list) -> Intf<IPairingSampleInfo> {
        if (Count(list) != 1) return nullptr;
        Intf<ITargetGrouping> g = list->GetTargetGrouping(0);
        if (GroupingCount(g.get()) != 1) return nullptr;
        Intf<IPairingSampleInfoList> l = Groupings(g.get())->GetSampleGrouping(0)->GetSampleLocations();
        return Count(l.get()) == 1 ? l->GetPairingSampleInfo(0) : nullptr;
    };
    Intf<IPairingSampleInfo> calS = uniqueCalibrator(cs), calN = uniqueCalibrator(cn);
    const bool calibrated = calS && calN;
    Intf<IPairingSampleInfo> s = one->GetPairingSampleInfo(0);
    Intf<ISampleGroupingList> others = Groupings(many->GetTargetGrouping(0).get());
    for (std::int32_t i = 0; i < Count(others.get()); ++i) {
        // The first location stands for the whole group; AddReplicateGroup then brings in its
        // replicates.
        Intf<IPairingSampleInfoList> first = others->GetSampleGrouping(i)->GetSampleLocations();
        Intf<IRelQuantPairing> pairing = FAnalysis->CreatePairing("");
        AddReplicateGroup(pairing.get(), s->GetBasePosition(), s->GetDataIndex());
        if (Count(first.get()) > 0) {
            Intf<IPairingSampleInfo> n = first->GetPairingSampleInfo(0);
            AddReplicateGroup(pairing.get(), n->GetBasePosition(), n->GetDataIndex());
        }
        if (calibrated) {
            AddReplicateGroup(pairing.get(), calS->GetBasePosition(), calS->GetDataIndex());
            AddReplicateGroup(pairing.get(), calN->GetBasePosition(), calN->GetDataIndex());
        }
        Offer(pairing.get());
    }
    return true;
}

// Describes where the gene's wanted samples lie as one code per sample of the full list: 0 for
// absent or of another type, 1 for a sample that is no replicate, 2 for a replicate. Zeros at both
// ends are cut off, so 0,0,1,2,0,1,0 becomes 1,2,0,1 and the same pattern is recognised elsewhere
// on the plate. Gaps inside the pattern stay and count. The caller passes codes in empty;
// locations receives each base position once.
void TAutoPairRun::Layout(std::int32_t gene, TRQSampleType wanted, std::vector<int>& codes, IPairingSampleInfoList* locations) {
    Intf<IRelQuantData> data = FAnalysis->GetData()->GetData(gene);
    Intf<IAnalysisSampleList> own = data->GetQuant()->GetSampleList();
    const std::int32_t channel = data->GetQuant()->GetChannelRatio()->GetNumeratorIndex();
    for (std::int32_t i = 0; i < Count(FFullList.get()); ++i) {
        const std::int32_t at = own->IndexOfPosition(FFullList->GetSampleItems(i)->GetPosition());
        Intf<IRelQuantSample> sample = at >= 0 ? data->GetSample(at) : nullptr;
        if (!sample || sample->GetSampleType() != wanted) {
            codes.push_back(0);
            continue;
        }
        codes.push_back(sample->GetQuantSample()->GetReplicateOf() < 0 ? 1 : 2);
        const std::int32_t base = sample->GetBasePosition();
        if (locations->IndexOfSampleInfo(base, gene) < 0) locations->AddSampleInfo(base, gene, channel);
    }
    while (!codes.empty() && codes.back() == 0) codes.pop_back();
    // Counted first and erased in one go; for a list that is all zeros the loop above has already
    // emptied codes, so this stays 0.
    std::size_t lead = 0;
    while (lead < codes.size() && codes[lead] == 0) ++lead;
    codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(lead));
}

// The last resort, without names: exactly one gene may hold target samples and exactly one
// reference samples, and both must form the same pattern. A conflict is published as a warning,
// while a missing side or differing patterns end the method quietly. One gene may fill both roles,
// since the two tests are independent.
void TAutoPairRun::PairByLayout() {
    Intf<IRelQuantDataList> genes = FAnalysis->GetData();
    std::int32_t target = -1, reference = -1;
    bool targetConflict = false, referenceConflict = false;
    for (std::int32_t i = 0; i < Count(genes.get()); ++i) {
        // A gene with calibrators alone also claims its side, so unknowns in one gene and
        // calibrators in another count as a conflict.
        const TRQSampleTypeSet types = genes->GetData(i)->GetSampleTypes();
        if (types.Contains(rtTargetUnknown) || types.Contains(rtTargetCalibrator)) {
            if (target < 0) target = i;
            else targetConflict = true;
        }
        if (types.Contains(rtReferenceUnknown) || types.Contains(rtReferenceCalibrator)) {
            if (reference < 0) reference = i;
            else referenceConflict = true;
        }
    }
    if (targetConflict || referenceConflict) {
        const std::string side = targetConflict && referenceConflict ? "Target and Reference" : targetConflict ? "Target" : "Reference";
        Warn(side + " samples are found in more than one filter combination, " +
             "unable to auto pair without target names and sample names.");
        return;
    }
    if (target < 0 || reference < 0) return;
    auto newList = [] {
        return Rtl::As<IPairingSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
    };
    Intf<IPairingSampleInfoList> refLocations = newList(), targetLocations = newList();
    std::vector<int> refCodes, targetCodes;
    Layout(reference, rtReferenceUnknown, refCodes, refLocations.get());
    Layout(target, rtTargetUnknown, targetCodes, targetLocations.get());
    // The groups are matched by their order below, which is meaningful only if the codes agree and
    // both sides have equally many base positions. With codes 1,2,1 on both sides and each
    // replicate sharing its group's base, two pairings result.
    if (refCodes != targetCodes || Count(refLocations.get()) != Count(targetLocations.get())) return;
    // Lists the different base positions of one sample type, so replicates of a calibrator count
    // as one calibrator. Only a single base on each side is used below.
    auto calibratorsOf = [&](std::int32_t gene, TRQSampleType type) {
        std::vector<std::int32_t> bases;
        Intf<IRelQuantData> data = genes->GetData(gene);
        for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) {
            Intf<IRelQuantSample> s = data->GetSample(k);
            if (s->GetSampleType() == type && std::find(bases.begin(), bases.end(), s->GetBasePosition()) == bases.end())
                bases.push_back(s->GetBasePosition());
        }
        return bases;
    };
    const std::vector<std::int32_t> tc = calibratorsOf(target, rtTargetCalibrator), rc = calibratorsOf(reference, rtReferenceCalibrator);
    const bool calibrated = tc.size() == 1 && rc.size() == 1;
    for (std::int32_t k = 0; k < Count(refLocations.get()); ++k) {
        Intf<IRelQuantPairing> pairing = FAnalysis->CreatePairing("");
        AddLocation(pairing.get(), refLocations->GetPairingSampleInfo(k).get());
        AddLocation(pairing.get(), targetLocations->GetPairingSampleInfo(k).get());
        if (calibrated) {
            AddLocation(pairing.get(), tc[0], target);
            AddLocation(pairing.get(), rc[0], reference);
        }
        Offer(pairing.get());
    }
}

// Applies the pairing rule to the target and reference lists. With two targets and three
// references, one to one creates nothing because the counts differ, all to all compares six
// combinations, all to mean takes each of the two targets against all references, and mean to all
// takes each of the three references against all targets.
bool TAutoPairRun::PairNamed() {
    switch (FAnalysis->GetPairingRule()) {
    case prOneToOne:
        // Partners are matched purely by their place in the two lists, not by name, hence the
        // demand for equal counts.
        if (Count(T.get()) == Count(R.get()))
            for (std::int32_t i = 0; i < Count(T.get()); ++i) PairTwo(T->GetTargetGrouping(i).get(), R->GetTargetGrouping(i).get());
        break;
    case prAllToAll:
        for (std::int32_t i = 0; i < Count(T.get()); ++i)
            for (std::int32_t j = 0; j < Count(R.get()); ++j) PairTwo(T->GetTargetGrouping(i).get(), R->GetTargetGrouping(j).get());
        break;
    case prAllToMean:
        for (std::int32_t i = 0; i < Count(T.get()); ++i) PairOneToMean(T->GetTargetGrouping(i).get(), R.get(), TC.get(), RC.get());
        break;
    case prMeanToAll:
        // The roles are swapped: the reference leads and the targets are the partners, so the
        // calibrator lists change places as well.
        for (std::int32_t j = 0; j < Count(R.get()); ++j) PairOneToMean(R->GetTargetGrouping(j).get(), T.get(), RC.get(), TC.get());
        break;
    default: break;
    }
    return true;
}

// Collects the groupings, settles whether names or layout decide, publishes what will be lacking,
// and only then creates pairings. The order counts: every early return lies before BeginUpdate, so
// it leaves the pairing list untouched.
void TAutoPairRun::Run() {
    Intf<ISampleSubset> subset = FAnalysis->GetSubset();
    // Without a subset the full list is nil and counts as empty, so layout codes would be empty
    // too.
    FFullList = subset ? subset->GetMasterList() : nullptr;
    Intf<TPairingVisitor> visitor(Rtl::New<TPairingVisitor>());
    visitor->SetFullSampleList(FFullList.get());
    FAnalysis->VisitData(visitor.get(), nullptr);
    T = visitor->GetTarget();
    R = visitor->GetRef();
    TC = visitor->GetTargetCalib();
    RC = visitor->GetRefCalib();

    CheckMultipleCalibrators(TC.get());
    CheckMultipleCalibrators(RC.get());
    if (!M.empty()) {
        Warn("There are multiple calibrators for the following targets:\r\n" + CommaText(M) +
             "\r\nPairs with these targets will not have calibrators.");
        // Cleared because the pairing by name fills the same set with target and sample
        // combinations, which are published under a different text.
        M.clear();
    }
    // Taken before nameless entries are deleted and used again further down, so it reflects what
    // the visitor found and not the shortened lists.
    const bool severalTargets = Count(T.get()) > 1 || Count(R.get()) > 1 || Count(TC.get()) > 1 || Count(RC.get()) > 1;
    if (severalTargets)
        for (const Intf<ITargetGroupingList>& list : {T, R, TC, RC}) {
            // With several targets, samples without a target name cannot be assigned to one, so
            // their entry goes. With at most one entry in each list the nameless one stays, since
            // one-to-many and layout pairing work on it.
            const std::int32_t at = list->IndexOfTargetName("");
            if (at >= 0) Rtl::As<IEMList>(list)->Delete(at, true);
        }
    bool named = false;
    for (const Intf<ITargetGroupingList>& list : {T, R})
        for (std::int32_t i = 0; i < Count(list.get()); ++i) named = named || !list->GetTargetGrouping(i)->GetTargetName().empty();
    if (named) {
        // Target names say what is measured, but the sample name is what ties a target group to a
        // reference group. If no sample name occurs twice, no pair could be formed.
        if (!DuplicateSamples(true)) {
            Warn("There are target names defined but no duplicate sample names - no pairs were created.");
            return;
        }
    } else {
        if (DuplicateSamples(false)) {
            Warn("There are duplicate sample names defined but no target names - no pairs were created.");
            return;
        }
        // Several entries in any list rule out the one-to-many and layout ways, which expect at
        // most one per list, even though no target name was found.
        named = severalTargets;
    }
    std::vector<std::string> missing;
    for (std::int32_t i = 0; i < Count(T.get()); ++i)
        if (TC->IndexOfTargetName(T->GetTargetGrouping(i)->GetTargetName()) < 0) missing.push_back(T->GetTargetGrouping(i)->GetTargetName());
    for (std::int32_t i = 0; i < Count(R.get()); ++i)
        if (RC->IndexOfTargetName(R->GetTargetGrouping(i)->GetTargetName()) < 0) missing.push_back(R->GetTargetGrouping(i)->GetTargetName());
    // Warns only if some targets have calibrators and others do not. With two targets and one
    // reference, one missing name is published, but three missing out of three are not, as no
    // target then has a calibrator.
    if (!missing.empty() && static_cast<std::int32_t>(missing.size()) != Count(T.get()) + Count(R.get())) {
        Rtl::TStringList list;
        for (const std::string& n : missing) list.Add(n);
        Warn("There are no calibrators for the following targets:\r\n" + TRelQuantAnalysis::CommaText(&list) +
             ".\r\nPairs with these targets will not have calibrators added.");
    }
    Intf<IEMList> pairings = FAnalysis->GetPairings()->GetEMList();
    // Keeps the list in one update for however many pairings follow; each way out from here on
    // must reach EndUpdate once.
    pairings->BeginUpdate();
    try {
        if (named) {
            PairNamed();
            if (!M.empty())
                Warn("Pairs were not created for the following target/sample name combinations because either target "
                     "or reference unknowns are missing:\r\n" + CommaText(M));
        } else if (!TryOneToMany(T.get(), R.get(), TC.get(), RC.get()) && !TryOneToMany(R.get(), T.get(), RC.get(), TC.get())) {
            // Reached when neither side is one group facing several, which includes one group
            // against one, because the one-to-many way asks for at least two on the other side.
            PairByLayout();
        }
    } catch (...) {
        // Closes the update before the exception travels on, as the list would otherwise remain in
        // its update state. Pairings added before the failure are not taken back, so the
        // calculation is invalidated here as well.
        pairings->EndUpdate();
        FAnalysis->InvalidateCalculation();
        throw;
    }
    pairings->EndUpdate();
    FAnalysis->InvalidateCalculation();
}

} // namespace

void TRelQuantAnalysis::AutoPair() {
    // Checked before anything is collected, so a refused call changes nothing.
    if (FPairings->GetCount() > 0)
        throw EBaseAnalysis("Cannot auto pair when the analysis has pairings.", 7152, NelkoES_Warning);
    // Stays in scope until the function ends, so it covers the whole run and is released even when
    // the run throws.
    TReplicateGroupsHeld held;
    TAutoPairRun(this).Run();
}

} // namespace RelQuantModel
