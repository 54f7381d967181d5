#pragma once
// Older single-colour analyses as earlier versions filed them, for the tests and the benchmark of their
// conversion: an experiment copy with two-channel sample records, one group over it (target on the first channel,
// reference on the second) with its pairings, written by the older classes' own streaming under the current
// analysis' class id. An experiment copy refuses to be made from an experiment with samples, so the records are
// given to the copy one by one.

#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/uZDXML.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace RelQuantTransfer::TestSupport {

// An older single-colour analysis that files itself as the current analysis at its own class version (7, below
// the first version the current analysis writes itself), the way an older program's analyses reach this one.
class TOlderFiledAnalysis : public TEMRelQuantSCAnalysis {
    TN_CLASS(TOlderFiledAnalysis, TEMRelQuantSCAnalysis)
public:
    static constexpr const char* CurrentClassId = "TRelQuantAnalysis";
    std::string GetClassId() override { return CurrentClassId; }
};

// A quantification calculator's output for one sample.
class TCycling : public BaseModel::TEMRoot, public QuantModel::ICyclingData {
    TN_CLASS(TCycling, BaseModel::TEMRoot, QuantModel::ICyclingData, BaseModel::IBaseOutputData)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    std::int32_t Position = 0;
    bool HasData = true;
    AnalysisModel::TPCRDetectorCall Call = AnalysisModel::pdcPositive;
    double Cp = 0;
    std::string GetError() override { return {}; }
    bool GetHasData() override { return HasData; }
    std::int32_t GetPosition() override { return Position; }
    AnalysisModel::TPCRDetectorCall GetCall() override { return Call; }
    double GetCp() override { return Cp; }
    AnalysisModel::TCpState GetCpState() override { return AnalysisModel::cpsSmall; }
    bool GetCpUncertain() override { return true; }
};

// One well of an older copy: its type on each channel, the Cp range of both channels and the base position of its
// replicates (0 for none).
struct TOlderRecord {
    TRQSampleType First, Second;
    std::int32_t Low = 0, High = 0, ReplicateOf = 0;
};

// A pairing of an older group: the target positions and the reference positions it takes.
using TOlderPairing = std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>;

// Gives the copy a record per well: named "S<position>", placed down the columns of a plate of `rows` rows (A1, B1
// ...), the first channel's concentration 10 x (position + 1) and the second's 1000 x.
inline void AddOlderRecords(BaseModel::IEMExpModelService* service, TRQExp* copy, const std::vector<TOlderRecord>& records,
                            std::int32_t rows) {
    Rtl::Intf<BaseStore::IEMList> data = copy->GetSampleDataList();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::int32_t p = static_cast<std::int32_t>(i);
        Rtl::Intf<BaseStore::IEMRoot> d = service->CreateObject("RelQuantSampleData", Rtl::As<BaseStore::IEMRoot>(data).get(), "");
        auto* r = dynamic_cast<TRQSampleData*>(d->GetObject());
        r->SetChannelCount(2);
        r->SetPosition(p);
        r->SetName("S" + std::to_string(p));
        r->SetPosAsStr(std::string(1, static_cast<char>('A' + p % rows)) + std::to_string(p / rows + 1));
        r->SetSampleType(1, records[i].First);
        r->SetSampleType(2, records[i].Second);
        r->SetConcentration(1, 10.0 * (p + 1));
        r->SetConcentration(2, 1000.0 * (p + 1));
        for (std::int32_t channel : {1, 2}) {
            r->SetCpRangeLow(channel, records[i].Low);
            r->SetCpRangeHigh(channel, records[i].High);
        }
        r->SetReplicateOf(records[i].ReplicateOf);
        data->Add(d.get());
    }
}

// A subset of the copy of that name over every sample of the list, which becomes its master list.
inline Rtl::Intf<BaseModel::ISampleSubset> OlderSubsetOver(TRQExp* copy, BaseStore::IEMList* samples, const std::string& name) {
    Rtl::Intf<BaseModel::ISampleSubset> subset = copy->GetSubsetList()->AddNewItem(name, true, true, false);
    subset->SetMasterList(Rtl::As<BaseModel::ISampleList>(Rtl::Intf<BaseStore::IEMList>(samples)).get());
    for (std::int32_t i = 0; i < samples->GetCount(); ++i)
        subset->AddSample(Rtl::As<BaseModel::IEMSample>(samples->GetItems(i))->GetPosition(), false);
    return subset;
}

inline TRQScGroupData* OlderSide(const Rtl::Intf<IRQSCGroupData>& side) {
    return dynamic_cast<TRQScGroupData*>(Rtl::As<BaseStore::IEMRoot>(side)->GetObject());
}

// The older analysis over the copy: one group whose sides read the subset on program 0, the target side the first
// channel and the reference side the second, and its pairings. The copy's record of a position a side does not
// hold is left out of the pairing.
inline Rtl::Intf<BaseStore::IEMRoot> OlderAnalysis(BaseModel::IEMExpModelService* service, TRQExp* copy,
                                                   BaseModel::ISampleSubset* subset,
                                                   const std::vector<TOlderPairing>& pairings,
                                                   const std::string& name = "Older RQ") {
    Rtl::Intf<BaseStore::IEMRoot> root = service->CreateObject(&TOlderFiledAnalysis::StaticClass(), nullptr, "");
    auto* analysis = dynamic_cast<TEMRelQuantSCAnalysis*>(root->GetObject());
    Rtl::As<BaseStore::IEMNamedObject>(root)->SetName(name);
    Rtl::As<BaseStore::IEMList>(analysis->GetExperimentList())->Add(copy->AsEMRoot(), true);
    Rtl::Intf<IRQSCGroup> group = Rtl::As<IRQSCGroup>(analysis->AddNewGroup(true));
    TRQScGroupData* sides[2] = {OlderSide(group->GetTargetData()), OlderSide(group->GetReferenceData())};
    for (int k = 0; k < 2; ++k) {
        sides[k]->ImportExperiment(copy, subset);
        if (k == 1) sides[k]->GetChannelRatio()->SetNumeratorIndex(1);
        sides[k]->SelectProgramNumber(0);
    }
    for (const auto& [targets, references] : pairings) {
        Rtl::Intf<IRQPairing> pairing = Rtl::As<IRQPairing>(Rtl::As<IRQGroup>(group)->NewPairing());
        for (int k = 0; k < 2; ++k) {
            Rtl::Intf<IRQSampleList> list = sides[k]->GetSampleList();
            for (std::int32_t position : k == 0 ? targets : references) {
                const std::int32_t at = list->IndexOfPosition(position);
                if (at >= 0) pairing->AddSample(list->GetSample(at).get());
            }
        }
    }
    return root;
}

// Gives the side's sample at the position the call and Cp the older quantification found.
inline TRQSCSample* OlderResult(TRQGroupData* side, std::int32_t position, AnalysisModel::TPCRDetectorCall call, double cp) {
    Rtl::Intf<IRQSample> sample = side->GetSampleList()->GetSample(side->GetSampleList()->IndexOfPosition(position));
    auto* sc = dynamic_cast<TRQSCSample*>(Rtl::As<BaseStore::IEMRoot>(sample)->GetObject());
    Rtl::Intf<TCycling> output(Rtl::New<TCycling>());
    output->Position = position;
    output->Call = call;
    output->Cp = cp;
    sc->Assign(output.get());
    return sc;
}

// Gives pairing i of the group the ratios an older calculation stored (state positive; ratio 1.5 + i with error
// 0.125, normalised ratio 0.75 + i with error 0.0625, the calibrator's ratio as given with error 0.25), values a
// recalculation would not give.
inline TRQPairing* OlderStoredRatios(IRQGroup* group, std::int32_t i, double calibratorRatio) {
    Rtl::Intf<BaseStore::IEMList> pairings = Rtl::As<BaseStore::IEMList>(group->GetPairings());
    auto* p = dynamic_cast<TRQPairing*>(Rtl::As<BaseStore::IEMRoot>(pairings->GetItems(i))->GetObject());
    p->SetState(psPositive);
    p->SetConcentrationRatio(1.5 + i);
    p->SetConcentrationRatioError(0.125);
    p->SetNormalizedRatio(0.75 + i);
    p->SetNormalizedRatioError(0.0625);
    p->SetCalibratorConcentrationRatio(calibratorRatio);
    p->SetCalibratorConcentrationRatioError(0.25);
    return p;
}

// The analysis' stream as the older program filed it (or as a template's contents).
inline std::string OlderStream(BaseStore::IEMRoot* older, bool asTemplate = false) {
    if (!dynamic_cast<TOlderFiledAnalysis*>(older->GetObject()))
        throw std::logic_error("not an older analysis made by OlderAnalysis");
    return BaseStore::uZDXML::ObjectToXMLString(older, false, true, asTemplate, 0);
}

} // namespace RelQuantTransfer::TestSupport
