// The endpoint genotyping analysis's setup and its external baseline experiment: the setup object, the record of
// the external experiment, the article that asks for one, and the analysis operations that build it, check
// templates that need one and apply them.

#include "analysis/endpointgeno/impEndptGenoAnalysis.h"

#include "foundation/framework/services/intService.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impAcqProvider.h"
#include "model/tcStream.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace EndpointGenoModel {

namespace {
// Carries an external baseline experiment into the endpoint genotyping analysis, either from the
// setup object or through a template. Both ways end in SetupEPGenoExperiment, which reduces a
// whole experiment to a small record of its name, active wavelengths and readings. A template goes
// in two steps that share FPendingExperiment: CanApplyTemplate checks it and keeps the experiment
// to use, then AfterApplyTemplate builds the record and lets the experiment go. The walks from
// experiment to run, protocol and programs give null as soon as one link is missing, and the code
// after them is written to accept that.
Intf<IDetectionFormat> FormatOf(IExperimentDataSource* data) {
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}
// The ratio is asked for by class name from the model's object factory, with the given root as
// owner, so this code depends only on the interface.
Intf<IChannelRatio> NewRatio(IEMRoot* owner) {
    return Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", owner, ""));
}
} // namespace

// ---- TEndptGenoSetup

void TEndptGenoSetup::Constructed() {
    // The base goes first because the object passes itself as owner of the two ratios. Both exist
    // from here on, which is why Initialize uses them without a null check.
    TProgramSetupInfo::Constructed();
    FMutRatio = NewRatio(AsEMRoot());
    FWtRatio = NewRatio(AsEMRoot());
}

// Both ratios get the same detection format and the same flags. The format is null when the data
// has no run, protocol or program list, and the ratios are still initialised with it.
void TEndptGenoSetup::Initialize(IExperimentDataSource* data, IAnalysisType* analysisType, ICoreAnalysisList* analyses) {
    TProgramSetupInfo::Initialize(data, analysisType, analyses);
    Intf<IDetectionFormat> format = FormatOf(data);
    FMutRatio->Initialize(format.get(), true, true);
    FWtRatio->Initialize(format.get(), true, true);
}

// ---- TEndptGenoExtExperiment

TEndptGenoExtExperiment::~TEndptGenoExtExperiment() { delete FWLDescs; }

// The record owns its description list: it is made here and deleted in the destructor, so the
// getter has a list to return from construction on.
void TEndptGenoExtExperiment::Constructed() {
    TEMRoot::Constructed();
    FWLDescs = new Rtl::TStringList();
}

// Hands out the record's own list, not a copy. SetupEPGenoExperiment fills the record by adding to
// it directly, and a caller must not delete it.
Rtl::TStrings* TEndptGenoExtExperiment::GetWLDescs() { return FWLDescs; }

// Copies the strings and leaves the passed list with the caller; null just empties the
// descriptions.
void TEndptGenoExtExperiment::SetWLDescs(Rtl::TStrings* value) {
    FWLDescs->Clear();
    if (value) FWLDescs->AddStrings(value);
}

// The three entry names are the stored format. LoadFromStream asks for the same names, so changing
// one here alone loses that value on reading.
void TEndptGenoExtExperiment::SaveToStream(IQblStreamWriter* writer, Rtl::TObject*) {
    writer->WriteString(FExpName, "ExperimentName");
    writer->WriteStringlist(FWLDescs, "WavelengthDescriptions");
    tcStream::WriteMatrix("ExperimentData", FExpAcqs, 2147483647, writer);
}

// The current name serves as the default, so a stream without that entry leaves it unchanged. The
// version is not used.
void TEndptGenoExtExperiment::LoadFromStream(IQblStreamReader* reader, Rtl::TObject*, std::uint16_t) {
    FExpName = reader->ReadString("ExperimentName", FExpName);
    // The list that is read belongs to this method, so it is copied and then deleted. A null
    // result leaves the present descriptions untouched.
    if (Rtl::TStrings* read = reader->ReadStringlist("WavelengthDescriptions")) {
        FWLDescs->Clear();
        FWLDescs->AddStrings(read);
        delete read;
    }
    tcStream::ReadMatrix("ExperimentData", FExpAcqs, reader);
}

// ---- TEndptGenoExtExpArticle

Intf<BaseStore::IQueryResults> TEndptGenoExtExpArticle::GetQueryResults() {
    return FQueryResults ? Rtl::Supports<BaseStore::IQueryResults>(FQueryResults) : nullptr;
}

void TEndptGenoExtExpArticle::SetQueryResults(BaseStore::IQueryResults* value) { FQueryResults = value; }

// ---- The analysis: initialisation, external experiment and templates

Intf<IEndptGenoExtExperiment> TEndptGenoAnalysis::SetupEPGenoExperiment(IEMExperiment* experiment) {
    // The caller gets a record in every case: a null experiment gives one with nothing filled in,
    // and an experiment without a usable run gives one with a name but no readings.
    Intf<IEndptGenoExtExperiment> result = Rtl::As<IEndptGenoExtExperiment>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEndptGenoExtExperiment::StaticClass(), AsEMRoot(), ""));
    if (!experiment) return result;
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(experiment);
    result->SetExpName(named ? named->GetName() : std::string());
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(experiment);
    Intf<IDetectionFormat> format = FormatOf(data.get());
    Intf<IEMList> channels = format ? Rtl::Supports<IEMList>(format) : nullptr;
    Rtl::TStrings* descriptions = result->GetWLDescs();
    // Inactive channels are left out, so with three channels of which the second is off the record
    // holds two descriptions, in channel order. A missing format means no pass through the loop.
    for (std::int32_t c = 0; channels && c < channels->GetCount(); ++c) {
        Intf<IChannel> channel = Rtl::Supports<IChannel>(channels->GetItems(c));
        if (channel && channel->GetActive()) descriptions->Add(channel->GetWaveLengthsDescription());
    }
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    // The subset is this analysis's own, not the external experiment's: the other run is read for
    // the samples that are analysed here.
    Intf<ISampleSubset> subset = GetSubset();
    for (std::int32_t p = 0; programs && subset && p < programs->GetCount(); ++p) {
        Intf<IEMRunProgram> program = programs->GetPrograms(p);
        // Programs without acquisitions are passed over, and the break below ends the search at
        // the first one that has them. If programs 0 and 1 have none and 2 and 3 do, only program
        // 2 is read.
        if (!program || !program->GetHasAcquisitions()) continue;
        // The other run's readings through a provider of their own, raw as stored.
        Intf<IAcquisitionProvider> provider(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
        Intf<IRunAcquisitions> acquisitions = Rtl::Supports<IRunAcquisitions>(run);
        provider->SetAcquisitionStore(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
        TFloatCube fluor, temp;
        TSampleNoArray numbers;
        Intf<ISampleList> samples = subset->GetSampleList();
        provider->GetFluorTemp(p, samples.get(), fluor, temp, numbers);
        TDoubleDynMatrix rows;
        rows.reserve(fluor.size());
        // One row is added per sample, even for a sample without readings, so that row numbers
        // keep matching sample numbers. With three samples and the second one empty, the rows are
        // data, empty, data; skipping the empty one would move the third sample's data to row 1.
        // From each sample only the first series is taken, widened from float to double.
        for (const auto& sample : fluor) {
            if (sample.empty()) {
                rows.emplace_back();
            } else {
                rows.emplace_back(sample[0].begin(), sample[0].end());
            }
        }
        result->SetExpAcqs(rows);
        break;
    }
    return result;
}

// Replaces the analysis's colour compensation by the one behind the external run. Every early
// return, and a loaded object of neither accepted kind, leaves the present compensation in force.
void TEndptGenoAnalysis::TakeColorCompensationOf(IEMExperiment* experiment) {
    Intf<IExperimentDataSource> data = experiment ? Rtl::Supports<IExperimentDataSource>(experiment) : nullptr;
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IColorCompensation> cc = run ? run->GetColorCompObj() : nullptr;
    if (!cc) return;
    // The analysis's own store is preferred; only when it has none is the experiment provider
    // service asked for its store.
    Intf<IPersistenceMgr> manager = GetPersistenceMgr();
    if (!manager && NelkoInstalled())
        if (Intf<IServiceManager> services = Nelko()->GetServiceManager())
            if (Intf<IService> service = services->GetService(IEMExpProvider::IID))
                if (Intf<IEMExpProvider> provider = Rtl::Supports<IEMExpProvider>(service))
                    manager = provider->GetPersistenceMgr();
    // Without any store the compensation cannot be found: the analysis keeps its own.
    if (!manager) return;
    // The source names the stored calibration object (an external compensation) the run's compensation was
    // made from; a compensation object itself is taken as it is.
    Intf<Rtl::IInterface> loaded = manager->LoadObject(cc->GetSourceID());
    // The external kind is tested first, so an object that supports both interfaces is applied as
    // an external compensation.
    if (Intf<IExternalCC> external = loaded ? Rtl::Supports<IExternalCC>(loaded) : nullptr)
        ApplyNewCC(external.get());
    else if (Intf<IColorCompensation> stored = loaded ? Rtl::Supports<IColorCompensation>(loaded) : nullptr)
        ApplyNewCC(stored.get());
}

void TEndptGenoAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TSampleProgramAnalysis::Initialize(setupInfo);
    Intf<IEndptGenoSetup> setup = setupInfo ? Rtl::Supports<IEndptGenoSetup>(setupInfo) : nullptr;
    if (setup) {
        // Only the numerator index is taken over from the setup's ratios; the denominators of the
        // analysis's ratios are not touched here.
        if (Intf<IChannelRatio> mut = setup->GetMutChannelRatio()) FMutRatio->SetNumeratorIndex(mut->GetNumeratorIndex());
        if (Intf<IChannelRatio> wt = setup->GetWtChannelRatio()) FWtRatio->SetNumeratorIndex(wt->GetNumeratorIndex());
        if (Intf<IEMExperiment> external = setup->GetExtExperiment()) {
            FExtExperiment = SetupEPGenoExperiment(external.get());
            TakeColorCompensationOf(external.get());
        }
    }
    // Runs last so that it works on the ratios, external record and compensation set above. It
    // also runs when there is no setup object at all.
    InitializeData();
}

// Channels are matched by emission and excitation wavelength, not by index, because the template's
// channel order need not be that of this run. The numerator must be active here; a denominator
// must be active only if there is one; and both ratios must agree on the denominator-is-back-one
// flag. A failure adds one reason naming the ratio.
bool TEndptGenoAnalysis::TemplateRatioValid(IChannelRatio* own, IChannelRatio* theirs, const std::string& name,
                                            Rtl::TStrings* reasons) {
    Intf<IDetectionFormat> format = RunFormat();
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    auto active = [&](const Intf<IChannel>& channel) {
        return channels && channel && channels->ActiveIndexOfFilter(channel->GetEmissionWL(), channel->GetExcitationWL()) >= 0;
    };
    Intf<IChannel> denominator = theirs ? theirs->GetDenominator() : nullptr;
    const bool valid = theirs && own && active(theirs->GetNumerator()) && (!denominator || active(denominator)) &&
                       theirs->GetDenominatorIsBackOne() == own->GetDenominatorIsBackOne();
    if (!valid) reasons->Add("The template's " + name + " channel ratio is not valid for the analysis.");
    return valid;
}

// More than a test: when the template needs an external experiment, this also loads or asks for it
// and keeps it in FPendingExperiment for AfterApplyTemplate. Each refusal made in this method adds
// its reason to the list.
bool TEndptGenoAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!TSampleProgramAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IEndptGenoAnalysis> other = object ? Rtl::Supports<IEndptGenoAnalysis>(object) : nullptr;
    if (!other) {
        reasons->Add("The template is not an End Point Genotyping template.");
        return false;
    }
    // The wild-type ratio is checked first and a failure stops there, so the mutant ratio's reason
    // is not added as well.
    if (!TemplateRatioValid(FWtRatio.get(), other->GetWtChannelRatio().get(), "Wild Type", reasons) ||
        !TemplateRatioValid(FMutRatio.get(), other->GetMutChannelRatio().get(), "Mutant", reasons))
        return false;
    if (!other->GetHasExtExp()) return true;
    Intf<IAnlsAndSampleInfo> info = ExpData() ? ExpData()->GetAnlsAndSampleInfo() : nullptr;
    Intf<IPropertyList> properties = info ? info->GetAnalysisProperties() : nullptr;
    Intf<IProperty> property = properties ? properties->GetValues("Endpt External Experiment") : nullptr;
    Intf<AnalysisModel::IExtExpProperty> reference =
        property ? Rtl::Supports<AnalysisModel::IExtExpProperty>(property) : nullptr;
    // A path already set in the analysis properties answers the question, so no selection is
    // requested.
    if (reference && !reference->GetExtExpPath().empty()) {
        FPendingExperiment = LoadExperiment(reference->GetExtExpPath());
        return true;
    }
    // The request is a published article that a subscriber fills in. The answer is read as soon as
    // Publish returns, so it has to be given during that call. With no publisher nobody answers,
    // and the template is refused below.
    Intf<TEndptGenoExtExpArticle> article(Rtl::New<TEndptGenoExtExpArticle>("EndptGenotyping", "SelectExternalExperiment", 0));
    Intf<IDetectionFormat> format = RunFormat();
    article->SetDetectionFormat(format ? Rtl::Supports<IChannelList>(format).get() : nullptr);
    if (NelkoInstalled())
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(article.get());
    // Drops an experiment kept from an earlier check, so that a selection refused now cannot leave
    // the old one to be applied.
    FPendingExperiment = nullptr;
    if (article->GetHandled() && article->GetSelected()) {
        FPendingExperiment = article->GetSelected();
        return true;
    }
    reasons->Add("No experiment selected as an external baseline. This template requires the use of a previously "
                 "defined external experiment.");
    return false;
}

void TEndptGenoAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TSampleProgramAnalysis::AfterApplyTemplate(aTemplate);
    // Without a pending experiment the present external record stays. The pending one is released
    // afterwards, so it serves for one template only, and InitializeData then starts from the new
    // record.
    if (FPendingExperiment) FExtExperiment = SetupEPGenoExperiment(FPendingExperiment.get());
    FPendingExperiment = nullptr;
    InitializeData();
}

namespace {
// These constants register the classes during static initialisation, before any code asks for them
// by class.
const Rtl::TClassRegistrar RegisterSetupClass(TEndptGenoSetup::StaticClass());
const Rtl::TClassRegistrar RegisterExtExperimentClass(TEndptGenoExtExperiment::StaticClass());
const Rtl::TClassRegistrar RegisterArticleClass(TEndptGenoExtExpArticle::StaticClass());
} // namespace

} // namespace EndpointGenoModel
