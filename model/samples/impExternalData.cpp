/*
 * Builds, stores and looks up frozen copies of other experiments, so an analysis can go on using
 * that data without holding the source experiment. Assign deep-copies the parts of a saved
 * experiment into a snapshot, and the list tells snapshots apart by the source's UID together with
 * its last-modified date. The analysis information object is the base of each snapshot: the sample
 * list is a facade over it, and it holds a link back to the snapshot, so it has to be in place
 * before the facade is made. Use counts decide which entries survive, but they are acted on only
 * when the list is saved or loaded.
 */
#include "model/samples/impExternalData.h"

#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {
// When this reader option is set, LoadFromStream keeps the calculators and colour compensations it
// already holds.
constexpr TQblStreamOptions WithoutIdentity = 16;

Intf<IEMExpModelService> ExternalDataModel() { return intDUDuvModelSvc::ExpModel(); }

Intf<IEMRoot> ExternalRootOf(IInterface* i) { return i ? Rtl::Supports<IEMRoot>(i) : nullptr; }

Intf<IQblStreamable> ExternalStreamableOf(IInterface* i) { return i ? Rtl::Supports<IQblStreamable>(i) : nullptr; }

// A copy of the object with its identity, of its own class and owned by the given owner (the model's deep clone:
// the object's stream read into a new instance).
Intf<IEMRoot> DeepCopy(IInterface* from, IEMRoot* owner) {
    Intf<IEMRoot> source = ExternalRootOf(from);
    if (!source) return nullptr;
    // The new object takes the source's runtime class, so a derived run or list keeps its own
    // type; the XML then fills it. Nothing in the copy depends on the source staying alive.
    Intf<IEMRoot> made = ExternalDataModel()->CreateObject(&source->GetObject()->ClassType(), owner, "");
    const std::string xml = uZDXML::ObjectToXMLString(source.get(), true, true, false, 0);
    uZDXML::XMLStringToObject(xml, made.get(), nullptr, true, false, true);
    return made;
}

// Lets the reader make the object instead of filling an existing one. Nil means that nothing was
// read or that the object lacks the interface; callers that must not lose their current value test
// for it.
template <class I>
Intf<I> ReadNew(IQblStreamReader* reader, Rtl::TObject* owner, const char* name) {
    Intf<IQblStreamable> read = reader->ReadObject(owner, name, nullptr);
    return read ? Rtl::Supports<I>(read) : nullptr;
}
} // namespace

// ---- identity of a data source

namespace intExternalData {

// The snapshot interface is asked first, so a snapshot and the experiment it was taken from give
// the same UID, and either can be used to search the list.
std::string SourceUID(IExperimentDataSource* source) {
    if (Intf<IExperimentDataSourceInfo> info = source ? Rtl::Supports<IExperimentDataSourceInfo>(source) : nullptr)
        return info->GetUID();
    Intf<IEMPersistent> p = source ? Rtl::Supports<IEMPersistent>(source) : nullptr;
    return p ? p->GetUID() : std::string();
}

std::string SourceName(IExperimentDataSource* source) {
    if (Intf<IExperimentDataSourceInfo> info = source ? Rtl::Supports<IExperimentDataSourceInfo>(source) : nullptr)
        return info->GetName();
    Intf<IEMPersistent> p = source ? Rtl::Supports<IEMPersistent>(source) : nullptr;
    return p ? p->GetName() : std::string();
}

// FindData compares this value for exact equality, so pass it on unrounded.
double SourceLastModified(IExperimentDataSource* source) {
    if (Intf<IExperimentDataSourceInfo> info = source ? Rtl::Supports<IExperimentDataSourceInfo>(source) : nullptr)
        return info->GetLastModified();
    Intf<IEMPersistent> p = source ? Rtl::Supports<IEMPersistent>(source) : nullptr;
    return p ? p->GetLastModified() : 0;
}

bool SourceIsPersistent(IExperimentDataSource* source) {
    if (Intf<IExperimentDataSourceInfo> info = source ? Rtl::Supports<IExperimentDataSourceInfo>(source) : nullptr)
        return info->GetIsPersistent();
    Intf<IEMPersistent> p = source ? Rtl::Supports<IEMPersistent>(source) : nullptr;
    return p && p->GetIsPersistent();
}

} // namespace intExternalData

// ---- the snapshot

Intf<IEMList> TExpDataSource::NewSampleFacade() {
    // Needs FAnlsAndSampleInfo to be set. Call it again whenever that object is replaced, or the
    // samples would still come from the old one.
    Intf<IEMList> facade = Rtl::As<IEMList>(ExternalDataModel()->CreateObject("SampleListFacade", AsEMRoot(), ""));
    Rtl::As<ISampleListFacade>(facade)->SetAnlsAndSampleInfo(FAnlsAndSampleInfo.get());
    return facade;
}

// The run, subsets, colour compensations and selector information stay nil until Assign or
// LoadFromStream supplies them.
void TExpDataSource::Constructed() {
    TEMRoot::Constructed();
    FCalculators = Rtl::As<ICalculatorMgr>(Schema()->CreateObject("Calculators", nullptr, ""));
    FUseCount = 0;
    FAnlsAndSampleInfo = Rtl::As<IAnlsAndSampleInfo>(ExternalDataModel()->CreateObject("AnlsAndSampleInfo", AsEMRoot(), ""));
    intDUDuvModel::UpdateExpData(FAnlsAndSampleInfo.get(), this);
    FModelExtension = nullptr;
    FSamples = NewSampleFacade();
}

void TExpDataSource::BeforeDestruction() {
    TEMRoot::BeforeDestruction();
    // Clears the information's link to this snapshot first, since others may still hold a
    // reference to that object after the snapshot is gone.
    if (FAnlsAndSampleInfo) intDUDuvModel::UpdateExpData(FAnlsAndSampleInfo.get(), nullptr);
    if (Intf<IEMRoot> run = ExternalRootOf(FRun.get())) run->Finalize();
    FRun = nullptr;
    FSubsets = nullptr;
    FSamples = nullptr;
    FColorCompensations = nullptr;
}

void TExpDataSource::AddExtData(IExperimentDataSource*) {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " does not allow the method AddExtData");
}

Intf<ICalculator> TExpDataSource::GetCalculator(const std::string& name) {
    return FCalculators ? FCalculators->GetCalculator(name) : nullptr;
}

// The snapshot's own extension, taken from the source experiment or the stream's owner, wins over
// the inherited answer.
Intf<IExpModelExtension> TExpDataSource::GetModelExtension() {
    return FModelExtension ? FModelExtension : TEMRoot::GetModelExtension();
}

// A new snapshot starts at zero, so whoever adds one must call this before the list is next saved,
// or it is dropped. Calls must be paired with ReleaseDataSource.
void TExpDataSource::UseDataSource() {
    ++FUseCount;
    Modified(AsEMRoot(), "UseCount", mtUpdate);
}

// Reaching zero removes nothing here; the snapshot stays in the list and can be taken up again
// until the next save or load.
void TExpDataSource::ReleaseDataSource() {
    --FUseCount;
    Modified(AsEMRoot(), "UseCount", mtUpdate);
}

// Both checks come before any field of the snapshot is changed, so a refused source leaves the
// earlier name, UID and parts in place. The use count is not touched.
void TExpDataSource::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    Intf<IEMExperiment> experiment = source ? source->GetInterface<IEMExperiment>() : nullptr;
    if (!experiment)
        throw EEMException(NelkoFmt, "Object (class = %s) does not support the IEMExperiment and cannot be passed to %s.Assign",
                           {std::string(source ? source->ClassName() : "nil"), std::string(ClassName())}, 1207,
                           NelkoES_Warning);
    Intf<IExperimentDataSource> data = Rtl::As<IExperimentDataSource>(experiment);
    if (!intExternalData::SourceIsPersistent(data.get()))
        throw EEMException(NelkoFmt, "Experiment must be saved before it can be passed to %s.Assign",
                           {std::string(ClassName())}, 1206, NelkoES_Warning);
    FName = intExternalData::SourceName(data.get());
    FUID = intExternalData::SourceUID(data.get());

    // The old information is unlinked before it is replaced, and the copy is then linked to this
    // snapshot.
    if (FAnlsAndSampleInfo) intDUDuvModel::UpdateExpData(FAnlsAndSampleInfo.get(), nullptr);
    FAnlsAndSampleInfo = Rtl::As<IAnlsAndSampleInfo>(DeepCopy(experiment->GetAnalysisAndSampleInfo().get(), AsEMRoot()));
    intDUDuvModel::UpdateExpData(FAnlsAndSampleInfo.get(), this);
    // The sample list is the facade over the copied information.
    FSamples = NewSampleFacade();

    // The default subset is rebuilt over the new samples; the others are added by name, flags and positions.
    Intf<IEMList> theirList = data->GetSubsets();
    Intf<IEMRoot> theirRoot = ExternalRootOf(theirList.get());
    // Created with the class of the source's list, so a derived subset list keeps its type.
    FSubsets = Rtl::As<IEMList>(ExternalDataModel()->CreateObject(&theirRoot->GetObject()->ClassType(), AsEMRoot(), ""));
    Intf<ISampleSubsetList> subsets = Rtl::As<ISampleSubsetList>(FSubsets);
    subsets->CreateDefaultSubset(GetMasterList().get(), "");
    Intf<ISampleSubsetList> theirs = Rtl::As<ISampleSubsetList>(theirList);
    // Index 0 is the default subset, which was just rebuilt. With a default, A and B in the
    // source, the count is 3 and the loop adds A at 1 and B at 2.
    for (std::int32_t i = 1; i < theirList->GetCount(); ++i) {
        Intf<ISampleSubset> s = theirs->GetSubsets(i);
        if (!s) continue;
        Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(s);
        Intf<ISampleSubset> made =
            subsets->AddNewItem(named ? named->GetName() : std::string(), s->GetForAnalysis(), s->GetForReport(), false);
        Intf<ISampleList> samples = s->GetSampleList();
        // Members are carried over by position, so the new subset refers to the snapshot's own
        // samples and not to those of the source.
        Intf<IEMList> members = samples ? Rtl::Supports<IEMList>(samples) : nullptr;
        for (std::int32_t k = 0; members && k < members->GetCount(); ++k)
            if (Intf<IEMSamplePosition> sample = Rtl::Supports<IEMSamplePosition>(members->GetItems(k)))
                made->AddSample(sample->GetPosition(), false);
    }

    // A snapshot can be assigned more than once; the previous run is finalised before its
    // reference is dropped.
    if (Intf<IEMRoot> run = ExternalRootOf(FRun.get())) run->Finalize();
    FRun = Rtl::Supports<IBaseRun>(DeepCopy(data->GetRun().get(), AsEMRoot()));
    FLastModified = intExternalData::SourceLastModified(data.get());
    FColorCompensations = Rtl::Supports<IEMList>(DeepCopy(data->GetColorCompensations().get(), AsEMRoot()));
    FSelectorInfo = data->GetSelectorInfo() ? Rtl::Supports<IInterface>(DeepCopy(data->GetSelectorInfo().get(), AsEMRoot()))
                                            : nullptr;
    Intf<IEMRoot> experimentRoot = Rtl::Supports<IEMRoot>(experiment);
    // The extension is shared with the source experiment, not copied.
    FModelExtension = experimentRoot ? experimentRoot->GetModelExtension() : nullptr;
}

// The names must match those in LoadFromStream. The sample list is not written because it is only
// a view of the information, and the model extension is taken from the owner on loading.
void TExpDataSource::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteObject(ExternalStreamableOf(FAnlsAndSampleInfo.get()).get(), this, "AnlsAndSampleInfo");
    writer->WriteObject(ExternalStreamableOf(FCalculators.get()).get(), this, "CalcSrc");
    writer->WriteObject(ExternalStreamableOf(FColorCompensations.get()).get(), this, "ColorCompensations");
    writer->WriteObject(ExternalStreamableOf(FRun.get()).get(), this, "run");
    writer->WriteObject(ExternalStreamableOf(FSelectorInfo.get()).get(), this, "SelectorInfo");
    writer->WriteString(FName, "SourceName");
    writer->WriteString(FUID, "SourceID");
    writer->WriteObject(ExternalStreamableOf(FSubsets.get()).get(), this, "Subsets");
    writer->WriteDateTime(FLastModified, "LastModified");
    writer->WriteInteger(FUseCount, "UseCount");
}

void TExpDataSource::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // Read into the existing object, so its link to this snapshot stays valid.
    reader->ReadObject(ExternalStreamableOf(FAnlsAndSampleInfo.get()).get(), this, "AnlsAndSampleInfo");
    if (!reader->OptionsAreSet(WithoutIdentity)) {
        if (Intf<ICalculatorMgr> calculators = ReadNew<ICalculatorMgr>(reader, this, "CalcSrc")) FCalculators = calculators;
        if (Intf<IEMList> ccs = ReadNew<IEMList>(reader, this, "ColorCompensations")) FColorCompensations = ccs;
    }
    if (Intf<IEMRoot> run = ExternalRootOf(FRun.get())) run->Finalize();
    FRun = ReadNew<IBaseRun>(reader, this, "run");

    // The detection format belongs to the run's programs, so the run and the colour compensations
    // must be read before this step. Without a run, protocol or program list it stays nil and is
    // passed on as nil.
    Intf<IDetectionFormat> format;
    if (Intf<IBaseRunProtocol> protocol = FRun ? FRun->GetProtocol() : nullptr)
        if (Intf<IBaseRunProgramList> programs = protocol->GetPrograms()) format = programs->GetDetectionFormat();
    if (Intf<IColorCompensationList> ccs = FColorCompensations ? Rtl::Supports<IColorCompensationList>(FColorCompensations) : nullptr) {
        for (std::int32_t i = 0; i < FColorCompensations->GetCount(); ++i)
            if (Intf<IColorCompensation> cc = ccs->GetColorCompensation(i)) cc->SetDetectionFormat(format.get());
        // The run looks up its compensation objects only after each of them has received the
        // format.
        if (FColorCompensations->GetCount() > 0 && FRun) FRun->LookupColorCompObj();
    }
    FAnlsAndSampleInfo->SetDetectionFormat(format.get());
    Rtl::As<ISampleListFacade>(FSamples)->SetAnlsAndSampleInfo(FAnlsAndSampleInfo.get());

    FSelectorInfo = ReadNew<IInterface>(reader, this, "SelectorInfo");
    // Version 1 streams hold the name under CCName, version 2 and later under SourceName. The
    // current value serves as the default.
    FName = reader->ReadString(version >= 2 ? "SourceName" : "CCName", FName);
    FUID = reader->ReadString("SourceID", FUID);
    if (Intf<IEMList> subsets = ReadNew<IEMList>(reader, this, "Subsets")) FSubsets = subsets;
    FLastModified = reader->ReadDateTime("LastModified", FLastModified);
    FUseCount = reader->ReadInteger("UseCount", FUseCount);
    // Without an owner that is a model root, the extension held so far is kept.
    if (Intf<IEMRoot> ownerRoot = owner ? owner->GetInterface<IEMRoot>() : nullptr)
        FModelExtension = ownerRoot->GetModelExtension();
}

// ---- the list

Intf<IExperimentDataSource> TExternalData::FindData(const std::string& uid, double lastModified) {
    // Both parts must match, so two states of one experiment can stand side by side: with UID A
    // stored at 100.0 and 100.5, a search for A and 100.5 skips the first and returns the second.
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IExperimentDataSource> item = Rtl::Supports<IExperimentDataSource>(GetItems(i));
        if (item && intExternalData::SourceUID(item.get()) == uid &&
            intExternalData::SourceLastModified(item.get()) == lastModified)
            return item;
    }
    return nullptr;
}

void TExternalData::AddData(IExperimentDataSource* data) {
    const std::string uid = intExternalData::SourceUID(data);
    const double lastModified = intExternalData::SourceLastModified(data);
    if (FindData(uid, lastModified))
        throw EEMException(NelkoFmt,
                           "External data with an ID of %s and a last modified date of %s has already been added to "
                           "the list.",
                           {uid, Rtl::DateTimeToStr(lastModified)}, 1208, NelkoES_Warning);
    Add(ExternalRootOf(data).get(), true);
}

void TExternalData::DropUnused() {
    // Runs backwards so that a deletion doesn't shift entries still to be visited. With use counts
    // 0, 2, 0 it deletes index 2, keeps 1 and deletes 0. Items without a use count are left alone.
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (Intf<IExperimentDataSourceImpl> impl = Rtl::Supports<IExperimentDataSourceImpl>(GetItems(i)))
            if (impl->GetUseCount() <= 0) Delete(i, true);
}

void TExternalData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // This shortens the live list as well as the stream, so after a save FindData no longer finds
    // the dropped snapshots.
    DropUnused();
    TEMList::SaveToStream(writer, owner);
}

void TExternalData::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::AfterLoad(reader, owner, version);
    // Has to follow the base call, because the use counts are known only once the items have been
    // read.
    DropUnused();
}

namespace {
const Rtl::TClassRegistrar RegisterExpDataSource(TExpDataSource::StaticClass());
const Rtl::TClassRegistrar RegisterExternalData(TExternalData::StaticClass());
// These names are the ones used to create the classes through the model, so changing one breaks
// its callers.
const TModelClassIdsRegistrar ExternalDataClassIds({
    {"ExpData", "Analysis Data", "Other", &TExpDataSource::StaticClass()},
    {"ExternalData", "External Data", "Other", &TExternalData::StaticClass()},
});
} // namespace

} // namespace BaseModel
