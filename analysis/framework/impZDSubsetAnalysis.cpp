/*
 * Ties an analysis to its experiment data, its sample subset and its colour compensation, and
 * keeps those links in step through set-up, streaming and template use. TDataAwareAnalysis holds
 * the data source, listens to its sample info and derives the run, programs and readiness from it;
 * TSubsetAnalysis adds the subset and the compensation. The compensation is held both as an object
 * and as an id, and the id is resolved against the experiment's list. The data source must
 * therefore be in place first, so Initialize and LoadFromStream call their base before they touch
 * subset or compensation. SetSubsetPrim and SetCCPrim swap the object without raising Modified;
 * SetSubset and SetCCID add the notifications.
 */
#include "analysis/framework/impZDAnalysis.h"

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/strings/QblStrings.h"
#include "model/samples/impZDColorComp.h"
#include "platform/rtl/Lists.h"

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
constexpr std::uint32_t SubsetTemplateOption = 16;

Intf<IEMRoot> SubsetRootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }

std::string SubsetNameOf(Rtl::IInterface* x) {
    Intf<IEMNamedObject> named = x ? Rtl::Supports<IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

// Two interface pointers to one object can have different addresses, so both are converted to the
// base interface before comparing. Two nulls are the same; null and an object are not.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    if (!a || !b) return a == b;
    return Rtl::Supports<Rtl::IInterface>(a).get() == Rtl::Supports<Rtl::IInterface>(b).get();
}

// Separate objects count as one compensation when they share a non-empty id. Objects with empty
// ids match only if they are the same object.
bool SameCC(IColorCompensation* a, IColorCompensation* b) {
    if (SameObject(a, b)) return true;
    return a && b && !a->GetId().empty() && a->GetId() == b->GetId();
}

// Holds the data guard's write lock while the colour compensation changes.
struct TDataWriteLock {
    // The guard is neither owned nor tested for null. The destructor releases the lock, so an
    // exception inside the locked scope cannot leave it held.
    explicit TDataWriteLock(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TDataWriteLock() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};
} // namespace

// ---- TDataAwareAnalysis

Intf<IEMRoot> TDataAwareAnalysis::SampleInfoRoot() {
    if (!FExpData) return nullptr;
    Intf<IAnlsAndSampleInfo> info = FExpData->GetAnlsAndSampleInfo();
    return info ? Rtl::Supports<IEMRoot>(info) : nullptr;
}

// Must run while FExpData still points to the old source, because the handler is removed from that
// source's sample info.
void TDataAwareAnalysis::ExpDataChanging() {
    if (Intf<IEMRoot> info = SampleInfoRoot())
        info->RemoveModifiedHandler(TModificationEvent::Bind<&TDataAwareAnalysis::OnSampleInfoModified>(this));
}

void TDataAwareAnalysis::ExpDataChanged() {
    if (Intf<IEMRoot> info = SampleInfoRoot())
        info->AddModifiedHandler(TModificationEvent::Bind<&TDataAwareAnalysis::OnSampleInfoModified>(this));
}

// Detach, swap, attach: the order matters because both helpers read FExpData. Null simply
// detaches, and setting the same source again still leaves one handler attached.
void TDataAwareAnalysis::SetExpData(IExperimentDataSource* data) {
    ExpDataChanging();
    FExpData = data;
    ExpDataChanged();
}

// The analysis's own manager wins; the data source's manager is a fallback.
Intf<IPersistenceMgr> TDataAwareAnalysis::GetPersistenceMgr() {
    Intf<IPersistenceMgr> manager = TBaseAnalysis::GetPersistenceMgr();
    if (manager || !ExpData()) return manager;
    Intf<IBasePersistenceCapable> stored = Rtl::Supports<IBasePersistenceCapable>(ExpData());
    return stored ? stored->GetPersistenceMgr() : nullptr;
}

// Dropping the source also takes the handler off its sample info, which could otherwise call into
// a destroyed analysis.
void TDataAwareAnalysis::BeforeDestruction() {
    TBaseAnalysis::BeforeDestruction();
    SetExpData(nullptr);
}

// Fills in an empty UID only, so a UID that was loaded or set earlier survives repeated calls.
void TDataAwareAnalysis::InitUID() {
    if (GetUID().empty()) SetUID(QblStrings::CreateGUIDStr());
}

void TDataAwareAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TBaseAnalysis::Initialize(setupInfo);
    // Set-up info without this interface leaves the current data source as it is.
    if (Intf<ICoreAnlsSetupInfo> setup = Rtl::Supports<ICoreAnlsSetupInfo>(setupInfo))
        SetExpData(setup->GetExpData().get());
    InitUID();
}

void TDataAwareAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TBaseAnalysis::LoadFromStream(reader, owner, version);
    // The owner serves as data source only if none is set yet. Subclasses rely on this having
    // happened before they look up names or ids in the experiment.
    if (!FExpData && owner)
        if (Intf<IExperimentDataSource> data = owner->GetInterface<IExperimentDataSource>()) SetExpData(data.get());
}

bool TDataAwareAnalysis::DoPrepare() { return TBaseAnalysis::DoPrepare() && FExpData; }

Intf<IBaseRun> TDataAwareAnalysis::Run() { return FExpData ? FExpData->GetRun() : nullptr; }

Intf<IBaseRunProgramList> TDataAwareAnalysis::RunPrograms() {
    Intf<IBaseRun> run = Run();
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

// Calculation has to wait until the run has ended, whether it completed, was aborted or failed. A
// missing run counts as not started and is refused with the same message.
bool TDataAwareAnalysis::ReadyToCalculate(std::string& message) {
    if (!TBaseAnalysis::ReadyToCalculate(message)) return false;
    Intf<IBaseRun> run = Run();
    const TEMRunState state = run ? run->GetState() : rsNotStarted;
    if (state == rsAborted || state == rsCompleted || state == rsError) return true;
    message = "Invalid Run State";
    return false;
}

void TDataAwareAnalysis::SetCalcInputs(ICalcInput* input) {
    if (Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input)) {
        Intf<IBaseRunProgramList> programs = RunPrograms();
        // Without a run or programs the format is explicitly set to null, so the input does not
        // keep an earlier one.
        channel->SetDetectionFormat(programs ? programs->GetDetectionFormat().get() : nullptr);
    }
}

// ---- TSubsetAnalysis: subsets

TSubsetAnalysis::~TSubsetAnalysis() = default;

// Uses SetSubsetPrim rather than SetSubset so that no change event is raised for an analysis being
// destroyed.
void TSubsetAnalysis::BeforeDestruction() {
    TDataAwareAnalysis::BeforeDestruction();
    // The subset must not keep a handler into an object that goes.
    SetSubsetPrim(nullptr);
}

// Adding and removing both take the handler from here, so the binding removed from a subset is the
// one that was added.
TModificationEvent TSubsetAnalysis::SubsetHandler() {
    return TModificationEvent::Bind<&TSubsetAnalysis::OnSubsetModified>(this);
}

std::string TSubsetAnalysis::ObjectClassName() {
    Intf<IObjectClass> cls = GetObjectClass();
    return cls ? cls->GetName() : std::string(ClassName());
}

Intf<ISampleSubsetList> TSubsetAnalysis::SubsetList() {
    Intf<IEMList> list = ExpData() ? ExpData()->GetSubsets() : nullptr;
    return list ? Rtl::Supports<ISampleSubsetList>(list) : nullptr;
}

Intf<IColorCompensationList> TSubsetAnalysis::CCList() {
    Intf<IEMList> list = ExpData() ? ExpData()->GetColorCompensations() : nullptr;
    return list ? Rtl::Supports<IColorCompensationList>(list) : nullptr;
}

// Returns true only if the subset really changed, which SetSubset uses to decide on notifying. The
// analysis flag is checked before anything is altered, so after the exception the old subset and
// its handler are still in place.
bool TSubsetAnalysis::SetSubsetPrim(ISampleSubset* subset) {
    if (SameObject(subset, FSubset.get())) return false;
    if (subset && !subset->GetForAnalysis())
        throw EBaseAnalysis(NelkoFmt,
                            "Internal error: attempted to assign subset \"%s\" to analysis \"%s\". This subset has not "
                            "been marked as an analysis subset!",
                            {SubsetNameOf(subset), GetName()}, 7012, NelkoES_Warning);
    // The old subset has to lose its handler before FSubset is overwritten, since the pointer to
    // it is gone afterwards.
    if (Intf<IEMRoot> old = SubsetRootOf(FSubset.get())) old->RemoveModifiedHandler(SubsetHandler());
    FSubset = subset;
    if (Intf<IEMRoot> now = SubsetRootOf(FSubset.get())) now->AddModifiedHandler(SubsetHandler());
    return true;
}

void TSubsetAnalysis::SetSubset(ISampleSubset* subset) {
    if (!SetSubsetPrim(subset)) return;
    DoSubsetChanged();
    Modified(AsEMRoot(), "Subset", mtUpdate);
}

// Unlike the analysis subset, the report subset gets no modified handler, and changing it calls
// only DoReportSubsetChanged.
void TSubsetAnalysis::SetReportSubset(ISampleSubset* subset) {
    if (SameObject(subset, FReportSubset.get())) return;
    if (subset && !subset->GetForReport())
        throw EBaseAnalysis(NelkoFmt,
                            "Internal error: attempted to assign Subset \"%s\" as analysis \"%s.ReportSubset\". This "
                            "Subset has not been marked as an Report Subset!",
                            {SubsetNameOf(subset), GetName()}, 7011, NelkoES_Warning);
    FReportSubset = subset;
    DoReportSubsetChanged();
}

// The null test is needed because SameObject treats two nulls as equal; without it, null would
// count as used by an analysis that has no subset.
bool TSubsetAnalysis::IsSubsetUsed(ISampleSubset* subset) { return subset && SameObject(subset, FSubset.get()); }

bool TSubsetAnalysis::DoPrepare() { return TDataAwareAnalysis::DoPrepare() && FSubset; }

bool TSubsetAnalysis::ReadyToCalculate(std::string& message) {
    if (!TDataAwareAnalysis::ReadyToCalculate(message)) return false;
    if (!FSubset) {
        message = "Analysis does not have a subset";
        return false;
    }
    Intf<ISampleList> samples = FSubset->GetSampleList();
    // A missing sample list is reported in the same way as an empty one.
    if (!samples || Rtl::As<IEMList>(samples)->GetCount() < 1) {
        message = "Subset is empty";
        return false;
    }
    return true;
}

void TSubsetAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TDataAwareAnalysis::AfterLoad(reader, owner, version);
    // Covers streams that left the UID empty; a loaded UID is kept.
    InitUID();
}

// Subsets are compared through their own EquivalentTo, not by identity, so analyses holding
// separate subset objects can still match. Compensation is compared by id and enabled state, not
// by object.
bool TSubsetAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TBaseAnalysis::EquivalentTo(other)) return false;
    Intf<ISubsetAnalysis> o = Rtl::Supports<ISubsetAnalysis>(other);
    if (!o) return false;
    Intf<ISampleSubset> otherSubset = o->GetSubset();
    // Two analyses without a subset agree on it; one without and one with do not.
    if (!FSubset || !otherSubset) {
        if (FSubset || otherSubset) return false;
    } else if (!SubsetRootOf(FSubset.get())->EquivalentTo(Rtl::As<IIntfPersistent>(otherSubset).get())) {
        return false;
    }
    return FCCID == o->GetCCID() && GetIsCCCEnabled() == o->GetIsCCCEnabled();
}

void TSubsetAnalysis::DoClear(bool notify, bool deep) {
    TDataAwareAnalysis::DoClear(notify, deep);
    SetSubset(nullptr);
    // Null passes SetCCPrim without the permission check, so clearing also works where
    // compensation cannot be changed. SetCCPrim leaves FCCID alone, hence the separate clear; a
    // leftover id would disagree with the missing object.
    SetCCPrim(nullptr);
    FCCID.clear();
}

// ---- TSubsetAnalysis: colour compensation

void TSubsetAnalysis::CheckCCChange() {
    if (!CanChangeCC())
        throw EBaseAnalysis(NelkoFmt, "Analysis %s does not support changing color compensation", {ObjectClassName()},
                            7008, NelkoES_Warning);
}

bool TSubsetAnalysis::GetIsCCChannelEnabled(std::int32_t channel) {
    // FCC is dereferenced on the strength of GetIsCCCEnabled alone, so that must be false whenever
    // FCC is null. GetCCName depends on the same rule.
    return GetIsCCCEnabled() && FCC->GetIsChannelCompensated(channel);
}

std::string TSubsetAnalysis::GetCCName() { return GetIsCCCEnabled() ? FCC->GetSourceName() : std::string(); }

// Tests for the object, not for the enabled state that GetCCName uses.
std::string TSubsetAnalysis::GetCCDesc() { return FCC ? FCC->GetDisplayName() : std::string("Off"); }

// Null asks for compensation to be switched off, which is a change only while an object is set.
// Otherwise SameCC decides, so another object with the current id is not new.
bool TSubsetAnalysis::IsNewCC(IColorCompensation* cc) {
    if (cc) return !SameCC(cc, FCC.get());
    return FCC.get() != nullptr;
}

// Replaces the object but not FCCID; callers keep the two in step. Only a non-null object needs
// permission, which lets LookupColorCompObj reset first.
void TSubsetAnalysis::SetCCPrim(IColorCompensation* cc) {
    if (cc) CheckCCChange();
    FCC = cc;
    DoSetCCPrim(cc);
}

// The id decides the outcome: when id and held object do not both match already, SetCCID looks the
// object up in the experiment's list. A compensation must therefore be in that list beforehand.
// Null becomes the empty id and clears the setting.
void TSubsetAnalysis::SetCC(IColorCompensation* cc) {
    CheckCCChange();
    DoSetCC(cc);
    SetCCID(cc ? cc->GetId() : std::string());
}

void TSubsetAnalysis::SetCCID(const std::string& id) {
    CheckCCChange();
    const std::string objectId = FCC ? FCC->GetId() : std::string();
    // Both the stored id and the held object must match. If FCCID is "A" but an earlier lookup
    // found nothing, objectId is empty, so setting "A" again retries the lookup instead of
    // returning.
    if (id == FCCID && id == objectId) return;
    FCCID = id;
    LookupColorCompObj();
    // Notifications follow the lookup so that listeners see the new object.
    DoCCChanged();
    Modified(AsEMRoot(), "ColorCompensation", mtUpdate);
    InformationChanged();
}

void TSubsetAnalysis::LookupColorCompObj() {
    // Resetting first means a failed lookup leaves no object rather than the previous one. FCCID
    // is kept, so the lookup can be repeated.
    SetCCPrim(nullptr);
    if (!ExpData() || FCCID.empty()) return;
    Intf<IColorCompensationList> list = CCList();
    const std::int32_t index = list ? list->IndexOfId(FCCID) : -1;
    if (index >= 0) SetCCPrim(list->GetColorCompensation(index).get());
}

void TSubsetAnalysis::SelectCC(IColorCompensation* cc) {
    CheckCCChange();
    if (!IsNewCC(cc)) return;
    // The write lock spans both the change and the invalidation, so readers of the guard cannot
    // meet the new compensation together with results of the old one.
    TDataWriteLock lock(GetDataGuard());
    SetCC(cc);
    InvalidateCalculation();
}

void TSubsetAnalysis::ApplyNewCC(IColorCompensation* cc) {
    CheckCCChange();
    // Null is ignored here; SelectCC with null is the way to switch compensation off.
    if (!cc || !IsNewCC(cc)) return;
    Intf<IBaseRun> run = Run();
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    Intf<IBaseAcquisitionStore> store = acquisitions ? acquisitions->GetAcquisitionStore() : nullptr;
    bool ok = false;
    // The store stays read-locked while the compensation is calculated from it. Both the normal
    // and the exception path must release the lock exactly once. Without a store the calculation
    // is still attempted.
    if (store) store->StartReading();
    try {
        cc->SetUncompensated(store.get());
        ok = cc->Calculate(false);
    } catch (...) {
        if (store) store->StopReading();
        throw;
    }
    if (store) store->StopReading();
    // A failed calculation changes neither the experiment's list nor the current compensation.
    if (!ok) return;
    // Adding must come before SelectCC, which ends in a lookup by id in this list. The -1 test
    // prevents a second entry with the same id.
    if (Intf<IColorCompensationList> list = CCList())
        if (list->IndexOfId(cc->GetId()) == -1) Rtl::As<IEMList>(list)->Add(SubsetRootOf(cc).get(), true);
    SelectCC(cc);
}

void TSubsetAnalysis::ApplyNewCC(IExternalCC* external) {
    Intf<IBaseRun> run = Run();
    if (!external || !run) return;
    // A compensation from another instrument is accepted only if it is marked universal.
    if (!external->GetUniversal() && external->GetInstrumentID() != run->GetInstrumentId())
        throw EBaseAnalysis("Cannot apply a CC with a different instrument ID.", 7259, NelkoES_Warning);
    Intf<ISampleSubsetList> subsets = SubsetList();
    // Run() gives null without a data source, so ExpData() needs no further test here. The
    // compensation is built with the experiment's default subset, not the one this analysis uses.
    Intf<IColorCompensation> cc = intZDColorComp::CreateCC(ExpData()->GetColorCompensations().get(), run.get(),
                                                           subsets ? subsets->GetDefaultSubset().get() : nullptr,
                                                           external, nullptr);
    ApplyNewCC(cc.get());
}

void TSubsetAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TDataAwareAnalysis::Initialize(setupInfo);
    // Null set-up info is allowed and leaves subset and compensation alone; info of the wrong kind
    // throws below.
    if (!setupInfo) return;
    Intf<ISubsetSetupInfo> setup = Rtl::Supports<ISubsetSetupInfo>(setupInfo);
    if (!setup)
        throw EBaseAnalysis(NelkoFmt, "Item passed to %s.Initialize does not support  the ISubsetProgSetupInfo interface",
                            {std::string(ClassName())}, 7009, NelkoES_Warning);
    SetSubset(setup->GetSubset().get());
    // Adopts the run's own compensation if it has one. CanChangeCC is asked first because SetCC
    // would throw.
    if (ExpData() && CanChangeCC())
        if (Intf<IBaseRun> run = Run())
            if (Intf<IColorCompensation> cc = run->GetColorCompObj()) SetCC(cc.get());
}

void TSubsetAnalysis::SetCalcInputs(ICalcInput* input) {
    TDataAwareAnalysis::SetCalcInputs(input);
    if (Intf<IProgramChannelCalcInput> channel = Rtl::Supports<IProgramChannelCalcInput>(input)) channel->SetCCID(FCCID);
}

// ---- TSubsetAnalysis: streaming and templates

void TSubsetAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TDataAwareAnalysis::SaveToStream(writer, owner);
    const bool asTemplate = writer->OptionsAreSet(SubsetTemplateOption);
    writer->WriteBoolean(GetIsCCCEnabled(), "IsCCCEnabled");
    writer->WriteString(FCCID, "ColorCompID");
    // The whole object is written only for templates or when there is no experiment whose list
    // could resolve the id. LoadFromStream reads it under the same two conditions, so both must
    // change together.
    if ((asTemplate || !ExpData()) && FCC && CanChangeCC())
        writer->WriteObject(Rtl::Supports<IQblStreamable>(FCC).get(), this, "CCObject");
    // A template carries the full subset because its target experiment may not have it; otherwise
    // the name is enough to find it again.
    if (asTemplate)
        writer->WriteObject(FSubset ? Rtl::Supports<IQblStreamable>(FSubset).get() : nullptr, this, "Subset");
    else
        writer->WriteString(SubsetNameOf(FSubset.get()), "SubsetName");
}

void TSubsetAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The base may pick up the data source from the owner, and ExpData() selects the branches
    // below.
    TDataAwareAnalysis::LoadFromStream(reader, owner, version);
    const bool asTemplate = reader->OptionsAreSet(SubsetTemplateOption);
    if (asTemplate) {
        Intf<IQblStreamable> stored = reader->ReadObject(this, "Subset", nullptr);
        Intf<ISampleSubset> subset = stored ? Rtl::Supports<ISampleSubset>(stored) : nullptr;
        if (!ExpData()) {
            SetSubsetPrim(subset.get());
        } else if (subset) {
            std::string message;
            Intf<ISampleSubsetList> list = SubsetList();
            // The analysis takes the subset returned by AddSubset, not the streamed one, so that
            // it refers to the experiment's own object. On refusal, message supplies the reason
            // for the exception.
            Intf<ISampleSubset> own = list ? list->AddSubset(subset.get(), message) : nullptr;
            if (!own)
                throw EBaseAnalysis(NelkoFmt, "Subset contained in template cannot be added to experiment - \"%s\"",
                                    {message}, 7010, NelkoES_Warning);
            SetSubset(own.get());
        } else if (Intf<ISampleSubsetList> list = SubsetList()) {
            // A template stored without a subset falls back to the experiment's default.
            SetSubset(list->GetDefaultSubset().get());
        }
    } else {
        const std::string name = reader->ReadString("SubsetName", std::string());
        if (ExpData()) {
            Intf<ISampleSubsetList> list = SubsetList();
            Intf<ISampleSubset> subset;
            if (list) {
                // Only an empty name selects the default subset. A name that is not found leaves
                // the analysis without one, which ReadyToCalculate later reports.
                if (!name.empty()) {
                    Intf<IEMRoot> found = Rtl::As<IEMList>(list)->ByObjectName(name);
                    subset = found ? Rtl::Supports<ISampleSubset>(found) : nullptr;
                } else {
                    subset = list->GetDefaultSubset();
                }
            }
            SetSubsetPrim(subset.get());
        }
    }
    Intf<IColorCompensation> cc;
    if (asTemplate || !ExpData()) {
        Intf<IQblStreamable> stored = reader->ReadObject(this, "CCObject", nullptr);
        cc = stored ? Rtl::Supports<IColorCompensation>(stored) : nullptr;
    }
    if (cc) {
        if (ExpData() && CanChangeCC()) {
            // Needs the subset, which is why compensation is restored after it.
            cc->Initialize(FSubset.get(), ExpData());
            Intf<IColorCompensationList> list = CCList();
            // An entry with the same id in the experiment takes precedence over the streamed copy.
            // Only an unknown compensation goes through ApplyNewCC, which calculates it and adds
            // it to the list.
            const std::int32_t index = list ? list->IndexOfId(cc->GetId()) : -1;
            if (index >= 0)
                SetCC(list->GetColorCompensation(index).get());
            else
                ApplyNewCC(cc.get());
        } else {
            // With no experiment, or where changes are not allowed, the loaded object is kept
            // directly; SetCC would check permission and search the list.
            FCC = cc;
        }
    } else {
        // If the entry is missing, an ordinary load keeps the current id, while a template load
        // clears it.
        const std::string id = reader->ReadString("ColorCompID", asTemplate ? std::string() : FCCID);
        const std::string objectId = FCC ? FCC->GetId() : std::string();
        // An unchanged id is still looked up when the held object does not match it, for example
        // id "A" with no object. Calling the lookup directly avoids the Modified event that
        // SetCCID raises.
        if (id != FCCID || FCCID != objectId) {
            FCCID = id;
            LookupColorCompObj();
        }
    }
}

// Only tests and changes nothing; the first obstacle found adds its reason and ends the check. The
// reasons list must not be null.
bool TSubsetAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!TDataAwareAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<ISubsetAnalysis> other = object ? Rtl::Supports<ISubsetAnalysis>(object) : nullptr;
    if (!other) {
        reasons->Add("The template is not an subset analysis template.");
        return false;
    }
    Intf<ISampleSubset> templateSubset = other->GetSubset();
    Intf<ISampleSubsetList> list = SubsetList();
    const std::string name = SubsetNameOf(templateSubset.get());
    // -1 also stands for a missing list or a template without a subset. In these cases, as with an
    // unknown name, there is no conflict to examine.
    const std::int32_t index = list && templateSubset ? Rtl::As<IEMList>(list)->IndexOfName(name) : -1;
    if (index >= 0) {
        Intf<ISampleSubset> own = list->GetSubsets(index);
        Rtl::TOwned<TIntegerSet> ownSet = Rtl::NewOwned<TIntegerSet>();
        Rtl::TOwned<TIntegerSet> templateSet = Rtl::NewOwned<TIntegerSet>();
        own->GetSamplePositions(ownSet.get());
        templateSubset->GetSamplePositions(templateSet.get());
        // Equal counts plus every own position being in the template set prove the two sets equal.
        // With {1,2} against {1,2,3} the loop alone would find no difference; with {1,2,3} against
        // {1,2,4} the counts agree and position 3 is caught by the loop.
        if (ownSet->GetCount() != templateSet->GetCount()) {
            reasons->Add("A subset with the same name and a different number of samples already exists in the "
                         "experiment.");
            return false;
        }
        for (std::int32_t i = 0; i < ownSet->GetCount(); ++i)
            if (!templateSet->InSet(ownSet->GetItems(i))) {
                reasons->Add("A subset with the same name and different positions already exists in the experiment");
                return false;
            }
    }
    Intf<IColorCompensation> cc = other->GetCC();
    Intf<IBaseRun> run = Run();
    // Applies the same instrument rule as ApplyNewCC for external compensations. Without a
    // compensation or a run there is nothing to compare, and the template passes.
    if (cc && run && cc->GetSourceInstrumentID() != run->GetInstrumentId() && !cc->GetUniversal()) {
        reasons->Add("Color compensation object in template was run using a different instrument than this experiment.");
        return false;
    }
    return true;
}

} // namespace AnalysisModel
