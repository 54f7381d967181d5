// A relative quantification applied as a template: whether it fits the experiment's genes and sample types, the
// analysis rebuilt from a set-up made out of the template (with its external reference experiment), and the
// genes' own settings and the automatic pairing afterwards.

#include "analysis/relquant/model/impRelQuant.h"
#include "analysis/relquant/model/impRelQuantArticles.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"

#include <set>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace QuantModel;
using Rtl::Intf;

namespace RelQuantModel {

namespace {
// CanApplyTemplate adds this as a reason of its own and the gene list as the next one;
// BeforeApplyTemplate joins the list straight onto it, so the text has to end where a list can
// follow.
constexpr const char* TargetsDiffer =
    "The list of target names or types in the template do not match the target names or types in the sample editor.  "
    "The following target names are incorrect:";

// Null covers three cases alike: no template, a template without an object, and an object of
// another kind. The callers differ in their answer: CanApplyTemplate gives a reason,
// BeforeApplyTemplate raises, AfterApplyTemplate returns quietly.
Intf<IRelQuantAnalysis> StoredAnalysisOf(IEMTemplate* aTemplate) {
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    return object ? Rtl::Supports<IRelQuantAnalysis>(object) : nullptr;
}

// Used for the expected side of a message only; the actual side comes from the property's own
// text. The default branch serves qsUnknown, which the pairings' target and reference lists
// expect.
std::string SampleTypeName(TQuantSampleType type) {
    switch (type) {
    case qsPosCalibrator: return "Calibrator";
    case qsNegative: return "Negative Control";
    case qsStandard: return "Standard";
    default: return "Unknown";
    }
}

std::string DataTypeName(TRelQuantDataType type) {
    return type == dtTarget ? "Target" : type == dtReference ? "Reference" : "Unassigned";
}

// A replicate group can be reached from more than one pairing, and its sentences would then come
// out word for word the same.
void AddOnce(Rtl::TStrings* list, const std::string& text) {
    if (list->IndexOf(text) < 0) list->Add(text);
}

// Does not return, so the callers go on after a failed test without an else branch.
void Raise(const std::string& text, std::uint32_t number) { throw EBaseAnalysis(text, number, NelkoES_Warning); }
} // namespace

// Looks up each stored location in the current experiment and compares its sample type and target
// type with what that list of the pairing demands. All locations are gone through even after a
// mismatch, so the messages cover the whole list. A location without sample info, or a property
// that is absent, is passed over and does not make the result false.
bool TRelQuantAnalysis::CheckTemplateLocations(IPairingSampleInfoList* locations, TQuantSampleType expectedKind,
                                               TRelQuantDataType expectedType, const std::string& pairing,
                                               const std::set<std::int32_t>& subsetPositions, Rtl::TStrings* messages) {
    Intf<IAnlsAndSampleInfo> infos = GetExpData() ? GetExpData()->GetAnlsAndSampleInfo() : nullptr;
    Intf<IBaseRunProgramList> programs = RunProgramsOf(GetExpData().get());
    Intf<IChannelList> channels = programs ? Rtl::Supports<IChannelList>(programs->GetDetectionFormat()) : nullptr;
    bool ok = true;
    for (std::int32_t i = 0; i < ItemCountOf(locations); ++i) {
        Intf<IPairingSampleInfo> location = locations->GetPairingSampleInfo(i);
        Intf<ISampleInfo> info = infos ? infos->GetSampleInfo(location->GetBasePosition()) : nullptr;
        if (!info) continue;
        const std::int32_t channel = location->GetChannelIndex();
        Intf<IProperty> kindProperty = info->PropertyByType("Quantification Sample Type", channel);
        Intf<IProperty> typeProperty = info->PropertyByType("Target Type", channel);
        Intf<IQuantSampleTypeProperty> kind = kindProperty ? Rtl::Supports<IQuantSampleTypeProperty>(kindProperty) : nullptr;
        Intf<IRelQuantTargetTypeProperty> type = typeProperty ? Rtl::Supports<IRelQuantTargetTypeProperty>(typeProperty) : nullptr;
        // Both properties can be wrong at one location, which then gives two entries and two
        // sentences for each position of the group.
        std::vector<std::pair<std::string, std::string>> wrong; // expected name, actual text
        if (kind && kind->GetSampleType() != expectedKind) wrong.push_back({SampleTypeName(expectedKind), kindProperty->GetAsString()});
        if (type && type->GetTargetType() != expectedType) wrong.push_back({DataTypeName(expectedType), typeProperty->GetAsString()});
        if (wrong.empty()) continue;
        ok = false;
        // A location names only the base of a replicate group, while the user has to correct every
        // member. With base 4 and a subset of 4, 5, 6 and 7, where 5 and 6 are replicates of 4,
        // the group becomes 4, 5 and 6.
        std::vector<std::string> group;
        for (std::int32_t p : subsetPositions) {
            Intf<ISampleInfo> member = infos->GetSampleInfo(p);
            Intf<IProperty> r = member ? member->PropertyByType("Replicate of", -1) : nullptr;
            Intf<IGeneralReplicateProperty> replicate = r ? Rtl::Supports<IGeneralReplicateProperty>(r) : nullptr;
            // The group's base names no other sample: it belongs to its own group.
            const std::int32_t of = replicate ? replicate->GetReplOf() : -1;
            if (of != location->GetBasePosition() && !(p == location->GetBasePosition() && of < 0)) continue;
            Intf<IProperty> pos = member->PropertyByType("Position", -1);
            group.push_back(pos ? pos->GetAsString() : std::to_string(p));
        }
        // Happens when the base lies outside the stored subset and no position inside it is a
        // replicate of that base. The result is already false; only the wording changes, since
        // there is no position to name.
        if (group.empty()) {
            AddOnce(messages, "Replicate Group used in Pairing " + pairing + " is not found in the experiment.");
            continue;
        }
        // The channel index comes from the template and may exceed the channels active here; the
        // sentence is then written without wavelengths.
        Intf<IChannel> active = channels && channel >= 0 && channel < channels->GetActiveCount() ? channels->GetActiveItems(channel) : nullptr;
        const std::string wavelengths = active ? active->GetWaveLengthsDescription() : std::string();
        // Two wrong properties in a group of three positions give up to six sentences.
        for (const auto& [expected, actual] : wrong)
            for (const std::string& x : group)
                AddOnce(messages, "Position " + x + " Filter Combination " + wavelengths + " should be a " + expected + " but is a " +
                                      actual + ".");
    }
    return ok;
}

// Runs from the general to the particular: kind of analysis, filter combinations, the base class's
// own conditions, genes, then the samples of manual pairings. Each stage is reached only if the
// earlier ones passed, so the reasons describe the first obstacle. The list of reasons is written
// to without a null test, so callers must supply one.
bool TRelQuantAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    Intf<IRelQuantAnalysis> stored = StoredAnalysisOf(aTemplate);
    if (!stored) {
        reasons->Add("Template does not support the IRelQuantAnalysis interface");
        return false;
    }
    Intf<IRelQuantDataList> storedData = stored->GetData();
    // Takes the details for single channel ratios, which are dropped; the caller gets one general
    // sentence instead.
    Rtl::TStringList ignored;
    for (std::int32_t g = ItemCountOf(storedData.get()) - 1; g >= 0; --g)
        if (!IsTemplateChannelRatioValid(storedData->GetData(g)->GetQuant()->GetChannelRatio().get(), &ignored)) {
            reasons->Add("Filter combinations in the current experiment do not match the template");
            return false;
        }
    if (!TProgramAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    bool ok = true;
    Intf<ISampleSubset> storedSubset = stored->GetSubset();
    Rtl::TStringList messages;
    if (stored->GetMultiTarget()) {
        // With an external reference the reference genes belong to another experiment, so only the
        // target genes are compared here. BeforeApplyTemplate compares the reference genes once
        // that experiment is known.
        const TRelQuantDataTypeSet types = stored->GetExtRef() ? TRelQuantDataTypeSet{dtTarget} : TRelQuantDataTypeSet{dtTarget, dtReference};
        Intf<IGeneInfoList> here = CreateGeneInfo(GetExpData().get(), storedSubset.get(), types, false);
        ok = TargetsSame(stored->GetGeneInfo().get(), here.get(), &messages, types, false);
        // The same comparison with the lists exchanged, made only if the first direction passed.
        if (ok) ok = TargetsSame(here.get(), stored->GetGeneInfo().get(), &messages, types, false);
        if (messages.Count() > 0) {
            reasons->Add(TargetsDiffer);
            reasons->Add(CommaText(&messages));
        }
    }
    if (ok && stored->GetManualPairing()) {
        // The template's subset positions, among which CheckTemplateLocations looks for the
        // members of a replicate group.
        std::set<std::int32_t> positions;
        for (std::int32_t p : SubsetPositionsOf(storedSubset.get())) positions.insert(p);
        // The list served the gene comparison before; what is left in it must not appear among the
        // pairing messages.
        messages.Clear();
        Intf<IRelQuantPairingList> pairings = stored->GetPairings();
        // Stops after the first pairing that fails, which is why the closing reason says that
        // other positions may be wrong too.
        for (std::int32_t i = 0; ok && i < pairings->GetCount(); ++i) {
            Intf<IRelQuantPairing> p = pairings->GetPairing(i);
            const std::string name = Rtl::As<IEMNamedObject>(p)->GetName();
            // The chain ends at the first list that does not fit. Calibrator lists must hold
            // calibrators and the other two unknowns. With an external reference both reference
            // lists are left out, because their samples are not part of this experiment.
            ok = CheckTemplateLocations(p->GetCalibratorTargets().get(), qsPosCalibrator, dtTarget, name, positions, &messages) &&
                 CheckTemplateLocations(p->GetTargets().get(), qsUnknown, dtTarget, name, positions, &messages) &&
                 (stored->GetExtRef() ||
                  (CheckTemplateLocations(p->GetCalibratorReferences().get(), qsPosCalibrator, dtReference, name, positions, &messages) &&
                   CheckTemplateLocations(p->GetReferences().get(), qsUnknown, dtReference, name, positions, &messages)));
        }
        if (!ok) {
            reasons->Add("At least one result set cannot be created because the sample type in the template does not match the "
                         "sample type in the sample editor:");
            std::string joined;
            for (std::int32_t i = 0; i < messages.Count(); ++i) joined += (i ? "\r\n" : "") + messages.Strings(i);
            reasons->Add(joined);
            reasons->Add("Other positions with errors may exist.");
        }
    }
    return ok;
}

// Turns the stored analysis into a set-up and initializes this analysis from it. The external
// reference is settled first, then the set-up is filled, then the subset is added. The Raise calls
// all stand before the clearing near the end, so a template they refuse has not yet cost this
// analysis its genes, data and pairs.
void TRelQuantAnalysis::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TProgramAnalysis::BeforeApplyTemplate(aTemplate);
    Intf<IRelQuantAnalysis> stored = StoredAnalysisOf(aTemplate);
    if (!stored)
        Raise(Rtl::Format("Template passed to %s.BeforeApplyTemplate does not support the IRelQuantAnalysis interface.",
                          std::string(ClassName())),
              7160);
    // Stays null for an internal reference; the set-up's reference type is chosen by that further
    // down.
    Intf<IEMExperiment> reference;
    Intf<ISampleSubset> referenceSubset;
    std::int32_t referenceProgram = -1;
    if (stored->GetExtRef()) {
        std::string path, subsetName;
        std::int32_t programNo = -1;
        Intf<IAnlsAndSampleInfo> infos = GetExpData() ? GetExpData()->GetAnlsAndSampleInfo() : nullptr;
        Intf<IPropertyList> properties = infos ? infos->GetAnalysisProperties() : nullptr;
        // One property answers two interfaces: the path comes from the first, the subset name and
        // program number from the second. Either may be missing, and the empty path and the -1
        // then stand for "not given".
        Intf<IProperty> extRef = properties ? properties->GetValues("ExtRef") : nullptr;
        if (Intf<IExtExpProperty> where = extRef ? Rtl::Supports<IExtExpProperty>(extRef) : nullptr) path = where->GetExtExpPath();
        if (Intf<IRelQuantExtRefProperty> more = extRef ? Rtl::Supports<IRelQuantExtRefProperty>(extRef) : nullptr) {
            subsetName = more->GetExtExpSubset();
            programNo = more->GetExtExpProgNo();
        }
        if (path.empty()) {
            // The article is a question to whoever subscribes: the answer is written into the
            // object and read back after publishing. The interface variable holds the object while
            // the plain pointer is being read, so it must live to the end of this block.
            auto* made = Rtl::New<TRQExternalRefArticle>(Author, "SelectRefExp", 0);
            Intf<IPubArticle> article(static_cast<IPubArticle*>(made));
            if (NelkoInstalled())
                if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(article.get());
            // A choice counts only with the handled mark and all three parts. Program 0 is a valid
            // choice; a negative number means none.
            if (!made->GetHandled() || !made->GetSelected()) Raise("No Experiment selected.", 7155);
            if (!made->GetSubset()) Raise("No Subset selected.", 7154);
            if (made->GetProgramNo() < 0) Raise("No Program selected.", 7153);
            reference = made->GetSelected();
            referenceSubset = made->GetSubset();
            referenceProgram = made->GetProgramNo();
        } else {
            reference = LoadExperiment(path);
            if (!reference) Raise(Rtl::Format("Didn't find an experiment named \"%s\".", path), 7156);
            Intf<IExperimentDataSource> referenceData = Rtl::As<IExperimentDataSource>(reference);
            referenceProgram = programNo;
            // Without a recorded program the first one that ValidProgram accepts is taken. If none
            // is accepted the number stays negative.
            if (referenceProgram < 0) {
                Intf<IBaseRunProgramList> programs = RunProgramsOf(referenceData.get());
                for (std::int32_t i = 0; programs && i < programs->GetCount(); ++i)
                    if (ValidProgram(programs->GetPrograms(i).get())) {
                        referenceProgram = i;
                        break;
                    }
            }
            Intf<IEMList> subsets = referenceData->GetSubsets();
            // Three attempts in order: the recorded subset name, the name of the template's own
            // subset, and last the reference experiment's default subset.
            std::int32_t at = subsets->IndexOfName(subsetName);
            Intf<ISampleSubset> storedSubset = stored->GetSubset();
            if (at < 0 && storedSubset) at = subsets->IndexOfName(Rtl::As<IEMNamedObject>(storedSubset)->GetName());
            referenceSubset = at >= 0 ? Rtl::As<ISampleSubset>(subsets->GetItems(at))
                                      : Rtl::As<ISampleSubsetList>(subsets)->GetDefaultSubset();
        }
        if (stored->GetMultiTarget()) {
            Rtl::TStringList messages;
            Intf<IGeneInfoList> there =
                CreateGeneInfo(Rtl::As<IExperimentDataSource>(reference).get(), referenceSubset.get(), {dtReference}, true);
            // Unlike in CanApplyTemplate both directions run and their results are ignored; the
            // collected messages decide, so one exception can name the differences of both.
            TargetsSame(stored->GetGeneInfo().get(), there.get(), &messages, {dtReference}, true);
            TargetsSame(there.get(), stored->GetGeneInfo().get(), &messages, {dtReference}, true);
            if (messages.Count() > 0) Raise(std::string(TargetsDiffer) + CommaText(&messages), 7158);
        }
    }
    Intf<IEMRoot> storedRoot = Rtl::As<IEMRoot>(stored);
    Intf<IAnalysisTypeList> types = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes();
    Intf<IAnalysisType> type = types->FindAnalysisType(storedRoot->GetObjectClass()->GetName());
    // The pairing mode is fixed by the class created here, since the set-up interface has no
    // setter for manual pairing.
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(
        Schema()->CreateObject(stored->GetManualPairing() ? "RelQuantSetup" : "EasyRelQuantSetup", nullptr, ""));
    setup->Initialize(static_cast<Rtl::IInterface*>(GetExpData().get()), type.get());
    // With gene data the first gene supplies the kind of quantification and the starting settings
    // for the set-up. The other genes get their own settings back in AfterApplyTemplate.
    if (ItemCountOf(stored->GetData().get()) > 0) {
        Intf<IObjectClass> quantClass = stored->GetQuantType();
        setup->SetAnalysisType(quantClass ? types->FindAnalysisType(quantClass->GetName()).get() : nullptr);
        if (Intf<IProgramSetupInfo> analysisSetup = setup->GetAnalysisSetup())
            if (auto* target = dynamic_cast<Rtl::TPersistent*>(analysisSetup.get()))
                target->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(stored->GetData()->GetData(0)->GetQuant())->GetObject()));
    } else {
        // Without gene data there is no quantification class to ask for, so the type is found by
        // its description. The first match wins; without a match the type is not set here.
        Intf<IEMList> typeList = Rtl::Supports<IEMList>(types);
        for (std::int32_t i = 0; typeList && i < typeList->GetCount(); ++i) {
            Intf<IAnalysisType> t = types->GetItemsImpl(i);
            if (t && t->GetAnalysisClass() && t->GetAnalysisClass()->GetDescription() == stored->GetQuantTypeDesc()) {
                setup->SetAnalysisType(t.get());
                break;
            }
        }
    }
    setup->SetMultiTarget(stored->GetMultiTarget());
    setup->SetPairingRule(stored->GetPairingRule());
    // Pairing waits for AfterApplyTemplate, which calls AutoPair after the genes' own settings
    // have been applied.
    setup->SetSkipAutoPair(true);
    if (reference) {
        setup->SetReferenceType(rtExternal);
        Intf<IExperimentDataSource> exported = reference->ExportData();
        setup->SetReferenceData(exported.get());
        setup->SetReferenceProgramNo(referenceProgram);
        // The set-up works on the exported data, so the subset must come from there too; it is
        // found again by name, and a name not found gives a null subset.
        Intf<IEMList> exportedSubsets = exported ? exported->GetSubsets() : nullptr;
        const std::int32_t at = exportedSubsets && referenceSubset
                                    ? exportedSubsets->IndexOfName(Rtl::As<IEMNamedObject>(referenceSubset)->GetName())
                                    : -1;
        setup->SetReferenceSubset(at >= 0 ? Rtl::As<ISampleSubset>(exportedSubsets->GetItems(at)).get() : nullptr);
    } else {
        setup->SetReferenceType(rtInternal);
    }
    setup->SetProgramNo(stored->GetProgramInfo()->GetSelectedProgram());
    std::string message;
    Intf<ISampleSubsetList> subsets = Rtl::Supports<ISampleSubsetList>(GetExpData()->GetSubsets());
    // The set-up needs a subset of this experiment, not the template's own object, so the stored
    // one is added here first. A null result ends in the exception below, with the text AddSubset
    // left in message.
    Intf<ISampleSubset> added = subsets && stored->GetSubset() ? subsets->AddSubset(stored->GetSubset().get(), message) : nullptr;
    setup->SetSubset(added.get());
    if (!setup->GetSubset()) Raise(Rtl::Format("Error applying template.  \"%s\".", message), 7159);
    // The old genes, data and pairs must be gone before Initialize fills the same lists from the
    // set-up.
    Rtl::As<IEMList>(FData)->Clear(true, true);
    Rtl::As<IEMList>(FGeneInfo)->Clear(true, true);
    ClearPairs();
    Initialize(setup.get());
}

// Completes what BeforeApplyTemplate began: hands each stored gene's settings to the matching gene
// here, then pairs. Pairing before that would work with the settings of the first gene throughout.
void TRelQuantAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TProgramAnalysis::AfterApplyTemplate(aTemplate);
    Intf<IRelQuantAnalysis> stored = StoredAnalysisOf(aTemplate);
    if (!stored) return;
    Intf<IRelQuantDataList> storedData = stored->GetData();
    for (std::int32_t g = 0; g < ItemCountOf(storedData.get()); ++g) {
        Intf<IRelQuantData> source = storedData->GetData(g);
        Intf<IGeneInfo> gene = source->GetGeneInfo();
        Intf<IChannelRatio> ratio = gene->GetChannelRatio();
        Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
        // The index found in the gene list is used below for the data list, so both must keep the
        // same order. A gene is matched by name, numerator wavelengths, data type and external
        // mark.
        const std::int32_t at = FGeneInfo->IndexOfGeneInfo(gene->GetTargetName(), numerator ? numerator->GetWaveLengthsDescription() : "",
                                                           gene->GetDataType(), gene->GetExternalData());
        // A stored gene without a counterpart is skipped.
        if (at < 0) continue;
        Rtl::As<ISubsetAnalysis>(source->GetQuant())->SetSubset(nullptr);
        // Wraps a single gene as a template of the same class, so that the gene's data can apply
        // it like any other object.
        Intf<IEMTemplate> sub = Rtl::As<IEMTemplate>(
            Schema()->CreateObject(Rtl::As<IEMRoot>(Intf<IEMTemplate>(aTemplate))->GetObjectClass().get(), nullptr, ""));
        sub->ExtractFrom(Rtl::As<IEMRoot>(source).get(), aTemplate->GetOriginalSource());
        Rtl::As<IEMRoot>(FData->GetData(at))->ApplyTemplate(sub.get());
    }
    Intf<IEMRoot> templateRoot = Rtl::As<IEMRoot>(Intf<IEMTemplate>(aTemplate));
    // Detaching the subsets above writes to objects held by the template; a modified mark left on
    // it is removed here.
    if (templateRoot->GetIsModified()) templateRoot->ClearModified();
    // Pairs are cleared first so that automatic pairing starts from an empty list. A manually
    // paired analysis is left alone.
    if (!FManualPairing) {
        ClearPairs();
        AutoPair();
    }
    // Only lists that already exist are rebuilt, now that the genes have their final settings.
    if (AnlsPairableCount() > 0) {
        ClearPairableSamples();
        CreatePairableSamples();
    }
}

} // namespace RelQuantModel
