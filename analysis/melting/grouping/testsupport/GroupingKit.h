#pragma once
// Test aid of the grouping tests: an analysis, sample and standard of the tests' own on the grouping base,
// registered by class id with their own sample-channel properties ("GroupKit Sample Type", "GroupKit Genotype"),
// the schema's registrations of them, and plates of two genotypes 2 degrees apart on the axis 40.5 to 95.5.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "platform/testsupport/PlateCurves.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GroupingTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;

const char* const TypeProp = "GroupKit Sample Type";
const char* const GenoProp = "GroupKit Genotype";

class TGroupKitFilter : public TGroupingAnlsFilterController {
    TN_CLASS(TGroupKitFilter, TGroupingAnlsFilterController)
};

class TGroupKitAnalysis : public TGroupingAnalysis {
    TN_CLASS(TGroupKitAnalysis, TGroupingAnalysis)
public:
    std::string GetSampleClass() override { return "GroupKitSample"; }
    std::uint16_t GetClassVersion() override { return ClassVersion; }
    inline static std::uint16_t ClassVersion = 9;
    inline static std::uint16_t GroupVersion = 0;
    void SubsetChanged() { DoSubsetChanged(); }
    void PropertyChanged(const std::string& name) {
        Intf<ISampleProperty> p = Rtl::As<ISampleProperty>(Sample(0)->GetSampleTypeProp());
        DoSamplePropertyChanged(p.get(), name, mtUpdate);
    }
    TGroupingSample* Sample(std::int32_t i) { return ObjectOf<TGroupingSample>(GetSampleList()->GetSample(i)); }
    Intf<IGroupingGroup> Group(std::int32_t i) { return Rtl::As<IGroupingGroup>(GetGroups()->GetItems(i)); }

protected:
    TGroupingFilterControllerClass GetGroupingFilterControllerClass() override { return &TGroupKitFilter::StaticClass(); }
    std::uint16_t GetGroupVersion() override { return GroupVersion; }
};

class TGroupKitSample : public TGroupingSample {
    TN_CLASS(TGroupKitSample, TGroupingSample)
protected:
    std::string GetSampleTypePropName() override { return TypeProp; }
    std::string GetGenoPropName() override { return GenoProp; }
};

class TGroupKitStandard : public TGroupingStandard {
    TN_CLASS(TGroupKitStandard, TGroupingStandard)
protected:
    Intf<IEMRoot> CreateStandardSample(const std::string& name) override {
        Intf<IEMRoot> s = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStdSample", nullptr, name);
        return s;
    }
};

inline const Rtl::TClassRegistrar RegisterKitFilter(TGroupKitFilter::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitAnalysis(TGroupKitAnalysis::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitSample(TGroupKitSample::StaticClass());
inline const Rtl::TClassRegistrar RegisterKitStandard(TGroupKitStandard::StaticClass());
inline const TModelClassIdsRegistrar KitGroupingClassIds({
    {"GroupKitAnalysis", "Kit Grouping", "Other", &TGroupKitAnalysis::StaticClass()},
    {"GroupKitSample", "Grouping sample of the tests", "Other", &TGroupKitSample::StaticClass()},
    {"GroupKitStandard", "Grouping standard of the tests", "Other", &TGroupKitStandard::StaticClass()},
    {"GroupKitStdSample", "Grouping standard sample of the tests", "Other", &TGroupingStandardSample::StaticClass()},
});

// The schema's registrations of the kit's analysis: its two channel properties and its analysis type; Unregister
// takes them back.
inline void RegisterKitGrouping() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<ISamplePropertyType> type = schema->CreatePropertyType("GroupChannelTypeProp", "GroupSampleTypePropertyType");
    schema->RegisterSampleChannelProperty("GroupKitAnalysis", TypeProp, type.get());
    Intf<ISamplePropertyType> geno = schema->CreatePropertyType("ChannelGenotype", "SamplePropType");
    schema->RegisterSampleChannelProperty("GroupKitAnalysis", GenoProp, geno.get());
    schema->RegisterAnalysisType(Schema()->FindObjectClass("GroupKitAnalysis").get(), "Kit Grouping", "AnlsKitExperiment",
                                 {});
    TGroupKitAnalysis::ClassVersion = 9;
    TGroupKitAnalysis::GroupVersion = 0;
}

inline void UnregisterKitGrouping() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    schema->UnregisterAnalysisType("GroupKitAnalysis", "Kit Grouping");
    schema->UnregisterSampleChannelProperty("GroupKitAnalysis", TypeProp);
    schema->UnregisterSampleChannelProperty("GroupKitAnalysis", GenoProp);
}

// Wells of two genotypes 2 degrees apart on the axis 40.5 to 95.5 degrees; each sample's type on every channel as
// given (unknown beyond the list). The experiment is kept in the list given.
inline TKitExperiment* NewGroupingPlate(std::vector<Intf<IEMRoot>>& experiments, std::size_t wells,
                                        const std::vector<TGroupingSampleType>& types = {}) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
    auto* e = ObjectOf<TKitExperiment>(root);
    experiments.push_back(root);
    std::vector<double> T;
    for (double t = 40.5; t <= 95.5 + 1e-9; t += 0.5) T.push_back(t);
    std::vector<std::vector<double>> curves;
    for (std::size_t p = 0; p < wells; ++p)
        curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? 72.0 : 70.0, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
    WriteMeltReadings(e, T, curves);
    for (std::size_t p = 0; p < types.size(); ++p)
        for (std::int32_t c = 0; c < 3; ++c)
            if (Intf<IProperty> prop = e->GetAnalysisAndSampleInfo()->GetSampleInfo(std::int32_t(p))->PropertyByType(TypeProp, c))
                Rtl::As<IGroupingSampleTypeProperty>(prop)->SetSampleType(types[p]);
    return e;
}

inline TGroupKitAnalysis* AddKitGrouping(TKitExperiment* e) {
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("GroupKitAnalysis").get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("GroupKitAnalysis").get(), setup.get());
    return ObjectOf<TGroupKitAnalysis>(a);
}

// Three wells in a form that a stream must keep: groups "1" and "2", the external standard mode, the melt
// temperature not optimised, well 0 in group 2 with resolution 0.25 and score 3.5, well 1 manually in group 1,
// well 2 a standard; a standard whose sample "S" is bound to group 2.
inline void FillStoredForm(TGroupKitAnalysis* a) {
    a->CreateDefaultGroups(2, false, false, false);
    a->SetStandardMode(smUseExternal);
    a->SetAlgoOptimizeMeltTemp(false);
    a->Sample(0)->SetGroup(a->Group(1).get());
    a->Sample(0)->SetResolution(0.25);
    a->Sample(0)->SetScore(3.5);
    a->Sample(1)->SetManualGroup(a->Group(0).get());
    a->Sample(2)->SetIsStandard(true);
    Intf<IEMRoot> standardRoot = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStandard", nullptr, "");
    Intf<IEMRoot> stdSample = intDUDuvModelSvc::ExpModel()->CreateObject("GroupKitStdSample", nullptr, "S");
    ObjectOf<TGroupingStandardSample>(stdSample)->SetGroup(a->Group(1).get());
    Rtl::As<IStandard>(standardRoot)->GetSampleList()->Add(stdSample.get());
    a->SetStandard(Rtl::As<IGroupingStandard>(standardRoot).get());
}

} // namespace GroupingTests
