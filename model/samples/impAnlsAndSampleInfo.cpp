/*
 * Holds the analysis-wide and per-sample properties of an experiment and offers the samples as a
 * read-only list. The main object copies the property types from the schema, builds the analysis
 * properties, sample list and channel selection from them, and follows the active channels of its
 * detection format through a modified handler. Display settings on the copied types decide two
 * cached lists of visible types, which are dropped when those settings change. The list facade
 * listens to the main object and makes one sample facade per sample on demand; a sample facade
 * keeps no data of its own but reads and writes the properties of its sample info. Loading takes
 * two steps: LoadFromStream fills the children, then AfterLoad hands them the data source and adds
 * what the schema has.
 */
#include "model/samples/impAnlsAndSampleInfo.h"

#include "model/impZDSchema.h"
#include "model/uModelClassIds.h"
#include "foundation/framework/security/intQAAS.h"
#include "persistence/intZDSecurity.h"
#include "persistence/uZDXML.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <algorithm>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {
Intf<IEMRoot> MakeModelObject(const std::string& classId, IEMRoot* owner) {
    return Rtl::As<IEMRoot>(intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, std::string()));
}

// A property-type list that keeps copies of its own.
Intf<IPropertyTypeList> NewOwningTypeList() {
    // Owning goes on before anything is added. Later changes to orders, visibility or read-only
    // state therefore land on this object's copies and leave the schema's types alone.
    Intf<IPropertyTypeList> list(static_cast<IPropertyTypeList*>(Rtl::New<TPropertyTypeList>()));
    list->SetOwnsItems(true);
    return list;
}

// A null source adds nothing, so a schema without such a list needs no check at the call.
void AddAll(IPropertyTypeList* to, IPropertyTypeList* from) {
    if (!from) return;
    for (std::int32_t i = 0; i < from->GetCount(); ++i) to->AddPropertyType(from->GetItems(i).get());
}

// Gives 0 both for a null format and for one that offers no channel list, so callers need no
// separate test for a missing format.
std::int32_t ActiveCountOf(IDetectionFormat* format) {
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    return channels ? channels->GetActiveCount() : 0;
}

// A null list is written as an empty one, so the start and end marks are in the stream either way
// and ReadTypes finds the structure it expects.
void WriteTypes(IQblStreamWriter* writer, Rtl::TObject* owner, IPropertyTypeList* types, const std::string& name) {
    const std::int32_t count = types ? types->GetCount() : 0;
    writer->WriteStartList(count, name);
    for (std::int32_t i = 0; i < count; ++i)
        writer->WriteObject(Rtl::Supports<IQblStreamable>(types->GetItems(i)).get(), owner, "item");
    writer->WriteEndList();
}

// Reads back what WriteTypes wrote. An object that is no property type is dropped from the result
// but still read, which keeps the reader in step with the count.
std::vector<Intf<IPropertyType>> ReadTypes(IQblStreamReader* reader, Rtl::TObject* owner, const std::string& name) {
    std::vector<Intf<IPropertyType>> types;
    const std::int32_t count = reader->ReadStartList(name);
    // A negative count means there is no list to read, so the end mark must not be read either.
    if (count < 0) return types;
    for (std::int32_t i = 0; i < count; ++i)
        if (Intf<IPropertyType> type = Rtl::Supports<IPropertyType>(reader->ReadObject(owner, "item", nullptr)))
            types.push_back(type);
    reader->ReadEndList();
    return types;
}
} // namespace

// ---- TAnlsAndSampleInfo

void TAnlsAndSampleInfo::Constructed() {
    // The type lists come first because the steps below work from them: SyncAnalysisProperties
    // walks the analysis types, and the loop gives the sample types their orders.
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    FAvailableAnalysisPropertyTypes = NewOwningTypeList();
    FAvailableAnalysisPropertyTypes->BeginUpdate();
    AddAll(FAvailableAnalysisPropertyTypes.get(), schema->GetAnalysisProperties().get());
    FAvailableAnalysisPropertyTypes->EndUpdate();

    FAvailableSamplePropertyTypes = NewOwningTypeList();
    FAvailableSamplePropertyTypes->BeginUpdate();
    AddAll(FAvailableSamplePropertyTypes.get(), schema->GetSampleProperties().get());
    FAvailableSamplePropertyTypes->EndUpdate();
    // The channel property types go in after the plain sample types, so they start out behind them
    // in both display orders.
    FAvailableSamplePropertyTypes->AddProperties(schema->GetSampleChannelProperties().get());
    for (std::int32_t i = 0; i < FAvailableSamplePropertyTypes->GetCount(); ++i) {
        Intf<IPropertyType> type = FAvailableSamplePropertyTypes->GetItems(i);
        if (Intf<ISamplePropertyType> sample = Rtl::Supports<ISamplePropertyType>(type)) {
            // The starting order is the index in the available list, for selector and table alike;
            // the third type gets 2 in both. LoadFromStream later replaces these with the stored
            // orders.
            sample->SetSelectorOrder(static_cast<std::uint8_t>(i));
            sample->SetTableOrder(static_cast<std::uint8_t>(i));
        }
        // The display settings' changes reach this object.
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(type)) SetupChildModification(root.get());
    }

    FAnalysisProperties = Rtl::As<IPropertyList>(MakeModelObject("ExpPropList", AsEMRoot()));
    SyncAnalysisProperties();

    // Kept as a plain interface reference; InfoList asks it for the sample list interface at each
    // use.
    FSampleInfoList = Rtl::Supports<IInterface>(MakeModelObject("SampleInfoList", AsEMRoot()));
    InfoList()->SetDefaultChannelPropertyTypes(schema->GetSampleChannelProperties().get());
    InfoList()->SetDefaultSamplePropertyTypes(schema->GetSampleProperties().get());

    FSelectedChannels = intDUDuvModelSvc::ExpModel()->CreateObject(&TEMIntegerSet::StaticClass(), AsEMRoot(), "");
    Selected()->SetName("SelectedChannels");
    // The base class is finished last, when the children already exist.
    TEMRoot::Constructed();
}

void TAnlsAndSampleInfo::BeforeDestruction() {
    // The handler is bound to this object, while the format is shared and may live longer. Left in
    // place, it would be called on a destroyed object.
    if (FDetectionFormat)
        if (Intf<IEMRoot> old = Rtl::Supports<IEMRoot>(FDetectionFormat))
            old->RemoveModifiedHandler(TModificationEvent::Bind<&TAnlsAndSampleInfo::OnFormatChanged>(this));
    TEMRoot::BeforeDestruction();
}

// The pointer returned carries no reference of its own: the local one is released on return, and
// FSampleInfoList keeps the object alive. Use it at once and do not store it.
ISampleInfoList* TAnlsAndSampleInfo::InfoList() {
    Intf<ISampleInfoList> list = Rtl::Supports<ISampleInfoList>(FSampleInfoList);
    return list.get();
}

// Reaches the concrete class behind the interface for the calls made here, such as IncludeRange
// and EnsureRange.
TEMIntegerSet* TAnlsAndSampleInfo::Selected() { return dynamic_cast<TEMIntegerSet*>(FSelectedChannels->GetObject()); }

Intf<IEMIntegerSet> TAnlsAndSampleInfo::GetSelectedChannels() { return Rtl::Supports<IEMIntegerSet>(FSelectedChannels); }

// Creates the analysis properties that are still missing. Types without a property class and types
// that already have a property are skipped, so Constructed and AfterLoad can both call it without
// making duplicates or replacing loaded values.
void TAnlsAndSampleInfo::SyncAnalysisProperties() {
    for (std::int32_t i = 0; i < FAvailableAnalysisPropertyTypes->GetCount(); ++i) {
        Intf<IPropertyType> type = FAvailableAnalysisPropertyTypes->GetItems(i);
        if (!type || type->GetPropertyClass().empty() || FAnalysisProperties->PropertyByType(type.get())) continue;
        FAnalysisProperties->AddProperty(type->CreateProperty(FAnalysisProperties.get()).get());
    }
}

std::int32_t TAnlsAndSampleInfo::GetSampleInfoCount() { return InfoList()->GetSampleCount(); }

void TAnlsAndSampleInfo::SetSampleInfoCount(std::int32_t count) {
    // An unchanged count returns early and sends no notification.
    if (count == GetSampleInfoCount()) return;
    InfoList()->SetSampleCount(count);
    Modified(AsEMRoot(), "SampleInfoCount", mtUpdate);
}

Intf<ISampleInfo> TAnlsAndSampleInfo::GetSampleInfo(std::int32_t index) {
    // Valid indexes run from 0 to count - 1: with 96 samples, 95 is accepted while 96 and -1 raise
    // EListError. TSampleListFacade::Facade relies on this check.
    if (index < 0 || index >= GetSampleInfoCount())
        throw Rtl::EListError("Index " + std::to_string(index) + " out of bounds.");
    return InfoList()->GetSampleInfo(index);
}

Intf<ISampleInfo> TAnlsAndSampleInfo::FindSampleInfo(const std::string& positionText) {
    return InfoList()->GetByPosAsStr(positionText);
}
Intf<ISampleInfo> TAnlsAndSampleInfo::FindSampleInfoAt(std::int32_t position) { return InfoList()->GetByPosition(position); }
bool TAnlsAndSampleInfo::HasPosAsStr(const std::string& text) { return InfoList()->HasPosAsStr(text); }

// Walks the samples in index order and returns the first whose property text equals the given text
// exactly. Samples without that property are passed over, and null means no match.
Intf<ISampleInfo> TAnlsAndSampleInfo::FindSampleInfoByProperty(const std::string& typeName, const std::string& text,
                                                               std::int32_t channel) {
    for (std::int32_t i = 0; i < GetSampleInfoCount(); ++i) {
        Intf<ISampleInfo> info = InfoList()->GetSampleInfo(i);
        Intf<IProperty> p = info ? info->PropertyByType(typeName, channel) : nullptr;
        if (p && p->GetAsString() == text) return info;
    }
    return nullptr;
}

std::int32_t TAnlsAndSampleInfo::GetActiveChannelCount() { return ActiveCountOf(FDetectionFormat.get()); }

// The index counts active channels and not all channels of the format. An index out of range, or
// no format, gives an empty name and no error.
std::string TAnlsAndSampleInfo::GetActiveChannelName(std::int32_t index) {
    Intf<IChannelList> channels = FDetectionFormat ? Rtl::Supports<IChannelList>(FDetectionFormat) : nullptr;
    if (!channels || index < 0 || index >= channels->GetActiveCount()) return {};
    Intf<IChannel> channel = channels->GetActiveItems(index);
    return channel ? channel->GetDescription() : std::string();
}

// Replaces the format, moves the handler over to it and starts the selection afresh with all
// active channels. Setting the same format again does nothing, so it keeps the user's selection.
void TAnlsAndSampleInfo::SetDetectionFormat(IDetectionFormat* format) {
    if (format == FDetectionFormat.get()) return;
    const TModificationEvent handler = TModificationEvent::Bind<&TAnlsAndSampleInfo::OnFormatChanged>(this);
    // Must come before the assignment below, which may release the last reference to the old
    // format.
    if (Intf<IEMRoot> old = Rtl::Supports<IEMRoot>(FDetectionFormat)) old->RemoveModifiedHandler(handler);
    FDetectionFormat = format;
    InfoList()->SetActiveChannelCount(GetActiveChannelCount());
    Selected()->Clear(false, false);
    if (FDetectionFormat) {
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FDetectionFormat)) root->AddModifiedHandler(handler);
        // Four active channels select 0 to 3. Without the test, a format with none would ask for
        // the range 0 to -1.
        if (GetActiveChannelCount() > 0) Selected()->IncludeRange(0, GetActiveChannelCount() - 1);
    }
    Modified(AsEMRoot(), "DetectionFormat", mtUpdate);
}

// Reacts when a channel is switched on or off or when the channel list itself may have changed;
// other edits of the format are ignored. Whatever the cause, it is passed on as a refresh.
void TAnlsAndSampleInfo::OnFormatChanged(Rtl::TObject*, IEMRoot*, const std::string& propertyName,
                                         TModificationType type) {
    // These kinds of change can alter which channels exist, so they count whatever property name
    // comes with them.
    const bool structural = type == mtInsert || type == mtDelete || type == mtDeleted || type == mtClear ||
                            type == mtTemplateApplied || type == mtRefresh;
    if (propertyName != "Active" && !structural) return;
    FollowFormat();
    Modified(AsEMRoot(), propertyName, mtRefresh);
}

// Adapts to a changed channel set without clearing the selection first, unlike SetDetectionFormat.
// The new count is set before ApplyDefault, so the defaults are applied to the current number of
// channels.
void TAnlsAndSampleInfo::FollowFormat() {
    const std::int32_t count = GetActiveChannelCount();
    InfoList()->SetActiveChannelCount(count);
    InfoList()->ApplyDefault();
    Selected()->EnsureRange(0, count - 1);
}

// Both children must refer to the same source as this object, so they are updated together.
// LoadFromStream bypasses this method and leaves the passing on to AfterLoad.
void TAnlsAndSampleInfo::SetExpData(IExperimentDataSource* data) {
    if (data == FExpData) return;
    FExpData = data;
    intDUDuvModel::UpdateExpData(FSampleInfoList.get(), data);
    intDUDuvModel::UpdateExpData(FAnalysisProperties.get(), data);
}

void TAnlsAndSampleInfo::SetVisibleSelectorFilter(const std::string& value) {
    if (value == FVisibleSelectorFilter) return;
    FVisibleSelectorFilter = value;
    Modified(AsEMRoot(), "VisibleSelectorFilter", mtUpdate);
}

// Index 0 is the list for the selector, 1 the one for the table. It is built on first use and kept
// until DoModified, a template or a load clears it, so a change to visibility or order must be
// notified to show up.
Intf<IPropertyTypeList> TAnlsAndSampleInfo::VisibleTypes(int index) {
    if (FVisibleTypes[index]) return FVisibleTypes[index];
    std::vector<std::pair<std::uint8_t, Intf<IPropertyType>>> shown;
    for (std::int32_t i = 0; i < FAvailableSamplePropertyTypes->GetCount(); ++i) {
        Intf<IPropertyType> type = FAvailableSamplePropertyTypes->GetItems(i);
        Intf<ISamplePropertyType> sample = Rtl::Supports<ISamplePropertyType>(type);
        if (!sample) continue;
        if (index == 0 ? sample->GetShowInSelector() : sample->GetShowInTable())
            shown.emplace_back(index == 0 ? sample->GetSelectorOrder() : sample->GetTableOrder(), type);
    }
    // Equal orders keep the sequence of the available list, which is why the sort must be stable:
    // A, B and C with orders 2, 0 and 2 come out as B, A, C.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Not made owning, unlike the available lists, so the entries are the available types
    // themselves and not copies.
    Intf<IPropertyTypeList> list(static_cast<IPropertyTypeList*>(Rtl::New<TPropertyTypeList>()));
    for (auto& entry : shown) list->AddPropertyType(entry.second.get());
    FVisibleTypes[index] = list;
    return list;
}

// Sets the read-only state of the available types from the rights of the logged-in user. The login
// is reached through the data source's persistence manager; if any link of that chain is missing,
// the states stay as they are.
void TAnlsAndSampleInfo::UpdatePropertyTypeReadOnly(bool checkExperiment) {
    Intf<IPersistenceCapable> pc = FExpData ? Rtl::Supports<IPersistenceCapable>(FExpData) : nullptr;
    Intf<IPersistenceMgr> mgr = pc ? pc->GetPersistenceMgr() : nullptr;
    Intf<IQALoginContext> context = mgr ? mgr->GetLoginContext() : nullptr;
    if (!context) return;
    const std::string modify = intZDSecurity::AccessTypeToQAASString(atModify);
    auto permitted = [&](const std::string& name) { return context->CheckPermission("Object Rights", name, modify); };
    // With checkExperiment set, the right to modify experiments opens all types at once. Otherwise
    // each type needs a right under its own name.
    const bool all = checkExperiment && permitted("Experiment");
    for (IPropertyTypeList* list : {FAvailableAnalysisPropertyTypes.get(), FAvailableSamplePropertyTypes.get()})
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            Intf<IPropertyType> type = list->GetItems(i);
            // Written in both directions, so a type that was locked for one user opens again when
            // another with the right is logged in.
            type->SetReadOnly(all ? false : !permitted(type->GetName()));
        }
}

void TAnlsAndSampleInfo::ApplyDefault() {
    // Groups the changes of both calls into one update. EndUpdate has to run on the error path
    // too, or the object would stay in its updating state.
    BeginUpdate();
    try {
        TEMRoot::ApplyDefault();
        InfoList()->ApplyDefault();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Stops at the first mismatch, so at most one reason is added here. The reasons list may be null
// when the caller wants just the answer.
bool TAnlsAndSampleInfo::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!TEMRoot::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IAnlsAndSampleInfo> other = aTemplate ? Rtl::Supports<IAnlsAndSampleInfo>(aTemplate->GetTplObject()) : nullptr;
    auto refuse = [&](const char* message) {
        if (reasons) reasons->Add(message);
        return false;
    };
    if (!other) return refuse("The template is not a SampleInfo template.");
    if (other->GetSampleInfoCount() != GetSampleInfoCount())
        return refuse("The template's MaxSampleCount does not match the experiments.");
    // Only the first sample of each side is compared. The count tests come first because
    // GetSampleInfo(0) raises on an empty list.
    if (other->GetSampleInfoCount() > 0 && GetSampleInfoCount() > 0 &&
        other->GetSampleInfo(0)->GetChannelPropertiesCount() != GetSampleInfo(0)->GetChannelPropertiesCount())
        return refuse("The template's channel properties count does not match the experiment's.");
    return true;
}

void TAnlsAndSampleInfo::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMRoot::AfterApplyTemplate(aTemplate);
    // The selection is told explicitly so that it can finish its own part of the template.
    FSelectedChannels->AfterApplyTemplate(aTemplate);
    // A template may bring other visibility flags or orders, so both cached lists are built anew
    // on next use.
    FVisibleTypes[0] = FVisibleTypes[1] = nullptr;
}

// A shallow clone is a newly made object without an owner, holding just its defaults. A deep clone
// also gets the contents, through a round trip over XML.
Intf<IIntfPersistent> TAnlsAndSampleInfo::Clone(bool deep) {
    Intf<IObjectClass> cls = GetObjectClass();
    // The new object is created from its object class, so cloning is impossible without one and
    // ends with error 1046.
    if (!cls) throw EEMException("SampleList has no object class, cannot clone it", 1046, NelkoES_Warning);
    Intf<IEMRoot> clone = intDUDuvModelSvc::ExpModel()->CreateObject(cls.get(), nullptr, std::string());
    if (deep) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(AsEMRoot(), true, true, false, 0);
        BaseStore::uZDXML::XMLStringToObject(xml, clone.get(), nullptr, true, false, true);
        // SaveToStream does not write the detection format, so it is handed over here. Both
        // objects then share the one format.
        if (Intf<IAnlsAndSampleInfo> info = Rtl::Supports<IAnlsAndSampleInfo>(clone))
            info->SetDetectionFormat(FDetectionFormat.get());
    }
    return Rtl::Supports<IIntfPersistent>(clone);
}

// Drops a cached visible list when a setting it depends on changes. The base call comes last, so a
// listener that asks for the visible types during the notification gets a fresh list.
void TAnlsAndSampleInfo::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    auto has = [&](const char* name) { return propertyName.find(name) != std::string::npos; };
    if (type == mtTemplateApplied) {
        FVisibleTypes[0] = FVisibleTypes[1] = nullptr;
    } else if ((type == mtUpdate || type == mtRefresh) && Rtl::Supports<ISamplePropertyType>(target)) {
        // The names are searched as substrings and the two tests are independent, so a property
        // name containing settings of both kinds drops both lists.
        if (has("TableOrder") || has("ShowInTable")) FVisibleTypes[1] = nullptr;
        if (has("SelectorOrder") || has("ShowInSelector")) FVisibleTypes[0] = nullptr;
    }
    TEMRoot::DoModified(target, propertyName, type);
}

void TAnlsAndSampleInfo::DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // While the inhibit count is above 0 the parent hears nothing of changes in here.
    if (FParentNotificationInhibit > 0) return;
    TEMRoot::DoNotifyParent(target, propertyName, type);
}

// The order and names must match LoadFromStream. The detection format and the data source are not
// written; they have to be supplied again after loading.
void TAnlsAndSampleInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    WriteTypes(writer, owner, FAvailableAnalysisPropertyTypes.get(), "AnlsPropTypes");
    WriteTypes(writer, owner, FAvailableSamplePropertyTypes.get(), "SamplePropTypes");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FSelectedChannels).get(), this, "SelectedChannels");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FAnalysisProperties).get(), this, "AnalysisProperties");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FSampleInfoList).get(), this, "SampleInfoList");
    writer->WriteString(FVisibleSelectorFilter, "VisibleSelectorFilter");
    writer->WriteString(FVisibleWorkflow, "VisibleWorkflow");
}

void TAnlsAndSampleInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    // The stored analysis types are read and discarded just to move the reader past them; the
    // available ones come from the schema.
    ReadTypes(reader, this, "AnlsPropTypes");
    // Only the stored display settings of the sample property types are taken.
    for (const Intf<IPropertyType>& stored : ReadTypes(reader, this, "SamplePropTypes")) {
        Intf<ISamplePropertyType> from = Rtl::Supports<ISamplePropertyType>(stored);
        // Matched by name, since the stored types are separate objects. A stored type that is no
        // longer available is skipped, and an available one without a stored partner keeps its
        // current settings.
        Intf<ISamplePropertyType> to =
            from ? Rtl::Supports<ISamplePropertyType>(FAvailableSamplePropertyTypes->FindByName(from->GetName())) : nullptr;
        if (!to) continue;
        to->SetShowInSelector(from->GetShowInSelector());
        to->SetShowInTable(from->GetShowInTable());
        to->SetSelectorOrder(from->GetSelectorOrder());
        to->SetTableOrder(from->GetTableOrder());
    }
    // This and the next two are read into the existing objects, so the references set up in
    // Constructed stay valid.
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FSelectedChannels).get(), this, "SelectedChannels");
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FAnalysisProperties).get(), this, "AnalysisProperties");
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FSampleInfoList).get(), this, "SampleInfoList");
    // SaveToStream writes no such value, so for its streams this falls back to the number of items
    // just loaded. A count found in the stream matters only if the list reports no samples.
    const std::int32_t count = reader->ReadInteger("SampleInfoCount", Rtl::As<IEMList>(FSampleInfoList)->GetCount());
    if (InfoList()->GetSampleCount() == 0) InfoList()->SetSampleCount(count);
    FVisibleSelectorFilter = reader->ReadString("VisibleSelectorFilter", FVisibleSelectorFilter);
    FVisibleWorkflow = reader->ReadString("VisibleWorkflow", FVisibleWorkflow);
    // An owner that offers experiment data becomes the data source. Only the field is set here;
    // the children receive it in AfterLoad.
    if (auto* intf = dynamic_cast<TIntfPersistent*>(owner))
        if (Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(static_cast<IIntfPersistent*>(intf)))
            FExpData = data.get();
    // The display settings were replaced above, so lists built before the load no longer hold.
    FVisibleTypes[0] = FVisibleTypes[1] = nullptr;
}

void TAnlsAndSampleInfo::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::AfterLoad(reader, owner, version);
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    // The schema may know types that were not there when the data was stored, so its types are
    // offered again before the missing properties are created.
    FAvailableAnalysisPropertyTypes->AddProperties(schema->GetAnalysisProperties().get());
    // Needed because LoadFromStream set the field without telling the children; the sample list
    // gets its turn at the end.
    intDUDuvModel::UpdateExpData(FAnalysisProperties.get(), FExpData);
    SyncAnalysisProperties();
    FAvailableSamplePropertyTypes->AddProperties(schema->GetSampleProperties().get());
    FAvailableSamplePropertyTypes->AddProperties(schema->GetSampleChannelProperties().get());
    intDUDuvModel::UpdateExpData(FSampleInfoList.get(), FExpData);
}

// ---- TSampleFacade

const Rtl::TPropertyTable& TSampleFacade::PublishedProperties() {
    // Built on the first call and shared by all facades. Both position entries are read-only
    // because the facade has no way to set them.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TSampleFacade>()
            .Property("Name", [](TSampleFacade& s) { return s.GetName(); },
                      [](TSampleFacade& s, const std::string& v) { s.SetName(v); })
            .Property("Notes", [](TSampleFacade& s) { return s.GetNotes(); },
                      [](TSampleFacade& s, const std::string& v) { s.SetNotes(v); })
            .ReadOnly("Position", [](TSampleFacade& s) { return s.GetPosition(); })
            .ReadOnly("PosAsStr", [](TSampleFacade& s) { return s.GetPosAsStr(); })
            .Property("EmptyPosition", [](TSampleFacade& s) { return s.GetEmptyPosition(); },
                      [](TSampleFacade& s, bool v) { s.SetEmptyPosition(v); })
            .Build();
    return table;
}

void TSampleFacade::SetSampleInfo(ISampleInfo* info) {
    // Facade calls this on every access, so rebinding the same info must stay silent. A refresh is
    // sent only when the facade really changes to another sample.
    if (info == FSampleInfo.get()) return;
    FSampleInfo = info;
    Modified(AsEMRoot(), std::string(), mtRefresh);
}

// The single way to the sample's properties. It gives null without a sample info or without such a
// property; the getters turn that into an empty text or -1, and the setters then do nothing.
Intf<IProperty> TSampleFacade::Prop(const char* typeName) {
    return FSampleInfo ? FSampleInfo->PropertyByType(typeName, -1) : nullptr;
}

std::string TSampleFacade::GetName() {
    Intf<IProperty> p = Prop("Sample Name");
    return p ? p->GetAsString() : std::string();
}

void TSampleFacade::SetName(const std::string& value) {
    if (Intf<IProperty> p = Prop("Sample Name")) p->SetAsString(value);
}

// The property itself judges the name and fills in the message. Without a name property any name
// passes, and the message is empty.
bool TSampleFacade::NameOK(const std::string& name, std::string& message) {
    message.clear();
    Intf<IProperty> p = Prop("Sample Name");
    return p ? p->IsValidString(name, message) : true;
}

// The flag lives on the sample information, so it outlasts the facade and is kept with the experiment.
bool TSampleFacade::GetEmptyPosition() {
    // The flag is reached through the concrete class, so a sample info of another class reads as
    // not empty, and setting the flag on it has no effect.
    auto* info = FSampleInfo ? dynamic_cast<TSampleInfo*>(Rtl::As<IEMRoot>(FSampleInfo)->GetObject()) : nullptr;
    return info && info->GetEmptyPosition();
}

void TSampleFacade::SetEmptyPosition(bool value) {
    if (auto* info = FSampleInfo ? dynamic_cast<TSampleInfo*>(Rtl::As<IEMRoot>(FSampleInfo)->GetObject()) : nullptr)
        info->SetEmptyPosition(value);
}

std::string TSampleFacade::GetNotes() {
    Intf<IProperty> p = Prop("Notes");
    return p ? p->GetAsString() : std::string();
}

void TSampleFacade::SetNotes(const std::string& value) {
    if (Intf<IProperty> p = Prop("Notes")) p->SetAsString(value);
}

std::string TSampleFacade::GetPosAsStr() {
    Intf<IProperty> p = Prop("Position");
    return p ? p->GetAsString() : std::string();
}

// Asks the sample info itself rather than its position property; -1 stands for no sample info or
// one without a position.
std::int32_t TSampleFacade::GetPosition() {
    Intf<IEMSamplePosition> position = Rtl::Supports<IEMSamplePosition>(FSampleInfo);
    return position ? position->GetPosition() : -1;
}

// Gives -1 when the sample has no replicate property.
std::int32_t TSampleFacade::GetReplicateOf() {
    Intf<IGeneralReplicateProperty> p = Rtl::Supports<IGeneralReplicateProperty>(Prop("Replicate of"));
    return p ? p->GetReplOf() : -1;
}

// The container found through the experiment data knows how positions are sorted. Without one the
// position itself serves as the order.
std::int32_t TSampleFacade::Order(TSampleListSortOrder sortOrder) {
    IExperimentDataSource* data = FSampleInfo ? FSampleInfo->GetExpData() : nullptr;
    Intf<IEMContainer> container = intRun::ContainerOf(data);
    return container ? container->Order(GetPosition(), sortOrder) : GetPosition();
}

// ---- TSampleListFacade

namespace {
// Being marked as never returning lets the refused methods that have a result end without a return
// statement. The list mirrors the sample infos, so its contents can change only there.
[[noreturn]] void Refuse(const char* operation) {
    throw Rtl::Exception(std::string("Cannot call ") + operation + " on TSampleListFacade.");
}
} // namespace

void TSampleListFacade::Assign(Rtl::TPersistent* source) { TEMRoot::Assign(source); }
bool TSampleListFacade::EquivalentTo(IIntfPersistent* other) { return TEMRoot::EquivalentTo(other); }

void TSampleListFacade::BeforeDestruction() {
    // The info object can outlive this list, so the handler bound to this has to go before the
    // list does.
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FInfo))
        root->RemoveModifiedHandler(TModificationEvent::Bind<&TSampleListFacade::OnInfoChanged>(this));
    FFacades.clear();
    TEMRoot::BeforeDestruction();
}

void TSampleListFacade::SetAnlsAndSampleInfo(IAnlsAndSampleInfo* info) {
    if (info == FInfo.get()) return;
    const TModificationEvent handler = TModificationEvent::Bind<&TSampleListFacade::OnInfoChanged>(this);
    if (Intf<IEMRoot> old = Rtl::Supports<IEMRoot>(FInfo)) old->RemoveModifiedHandler(handler);
    FInfo = info;
    // The facades are bound to sample infos of the previous object; Facade makes new ones when
    // they are asked for.
    FFacades.clear();
    if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FInfo)) root->AddModifiedHandler(handler);
}

// Passes on just the changes that concern what the facades show, such as name, notes, position or
// sample count. During an update of this list they are dropped, not collected.
void TSampleListFacade::OnInfoChanged(Rtl::TObject*, IEMRoot* target, const std::string& propertyName,
                                      TModificationType type) {
    if (IsUpdating()) return;
    // A property reports its own field name; the property type names which sample property changed.
    Intf<IProperty> property = target ? Rtl::Supports<IProperty>(target) : nullptr;
    const std::string typeName = property ? property->GetPropertyTypeName() : std::string();
    for (const char* name : {"Sample Name", "Notes", "Position", "Replicate of", "SampleInfoCount"})
        if (propertyName.find(name) != std::string::npos || typeName.find(name) != std::string::npos) {
            // The return that follows keeps a change that matches several of the names from being
            // reported more than once.
            Modified(target, propertyName, type);
            return;
        }
}

std::int32_t TSampleListFacade::GetCount() { return FInfo ? FInfo->GetSampleInfoCount() : 0; }

// Returns the facade for an index, making it on first use. Null comes back only when no info
// object is set; a bad index raises.
Intf<TSampleFacade> TSampleListFacade::Facade(std::int32_t index) {
    if (!FInfo) return nullptr;
    const std::int32_t count = GetCount();
    // Follows the sample count lazily: going from 8 to 12 adds four empty slots and keeps the
    // first eight facades, and going down drops those at the end.
    if (static_cast<std::int32_t>(FFacades.size()) != count) FFacades.resize(static_cast<std::size_t>(count));
    // Has to stay ahead of the slot access below, because its range check is the only guard for
    // the index.
    Intf<ISampleInfo> info = FInfo->GetSampleInfo(index);
    Intf<TSampleFacade>& slot = FFacades[static_cast<std::size_t>(index)];
    if (!slot) {
        Intf<IInterface> made = Schema()->CreateObject(&TSampleFacade::StaticClass(), static_cast<IEMList*>(this), "");
        slot = Intf<TSampleFacade>(dynamic_cast<TSampleFacade*>(Rtl::As<IEMRoot>(made)->GetObject()));
    }
    // Done on every call, since the info object may meanwhile hold another sample info at this
    // index. The facade stays the same object for its users.
    slot->SetSampleInfo(info.get());
    return slot;
}

Intf<IEMRoot> TSampleListFacade::GetItems(std::int32_t index) {
    Intf<TSampleFacade> f = Facade(index);
    return f ? Intf<IEMRoot>(f->AsEMRoot()) : nullptr;
}

Intf<IEMSample> TSampleListFacade::GetSampleItems(std::int32_t index) {
    Intf<TSampleFacade> f = Facade(index);
    return f ? Intf<IEMSample>(static_cast<IEMSample*>(f.get())) : nullptr;
}

Intf<IEMSamplePosition> TSampleListFacade::GetPosItem(std::int32_t index) {
    Intf<TSampleFacade> f = Facade(index);
    return f ? Intf<IEMSamplePosition>(static_cast<IEMSamplePosition*>(f.get())) : nullptr;
}

Intf<IEMRoot> TSampleListFacade::ByObjectName(const std::string& name) {
    const std::int32_t i = IndexOfName(name);
    return i >= 0 ? GetItems(i) : nullptr;
}

// Returns the first match when several samples share a name. With no info object the count is 0,
// so the loop never meets a null facade. A search creates the facades it passes.
std::int32_t TSampleListFacade::IndexOfName(const std::string& name) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Facade(i)->GetName() == name) return i;
    return -1;
}

// The results are in index order, so entry i belongs to sample i; a sample without a position
// contributes -1.
std::vector<std::int32_t> TSampleListFacade::GetSamplePositions() {
    std::vector<std::int32_t> positions;
    for (std::int32_t i = 0; i < GetCount(); ++i) positions.push_back(Facade(i)->GetPosition());
    return positions;
}

std::int32_t TSampleListFacade::IndexOfPosition(std::int32_t position) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Facade(i)->GetPosition() == position) return i;
    return -1;
}

Intf<IEMSample> TSampleListFacade::GetByPosition(std::int32_t position) {
    const std::int32_t i = IndexOfPosition(position);
    return i >= 0 ? GetSampleItems(i) : nullptr;
}

Intf<IEMSample> TSampleListFacade::GetByPositionAsStr(const std::string& text) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Facade(i)->GetPosAsStr() == text) return GetSampleItems(i);
    return nullptr;
}

std::int32_t TSampleListFacade::Add(IEMRoot*, bool) { Refuse("Add"); }
void TSampleListFacade::Delete(std::int32_t, bool) { Refuse("Delete"); }
void TSampleListFacade::Exchange(std::int32_t, std::int32_t) { Refuse("Exchange"); }
// Searching by object is refused as well, although it changes nothing; use IndexOfName or
// IndexOfPosition instead.
std::int32_t TSampleListFacade::IndexOf(IEMRoot*) { Refuse("IndexOf"); }
void TSampleListFacade::InitNewObject(IEMRoot*) { Refuse("InitNewObject"); }
void TSampleListFacade::Insert(std::int32_t, IEMRoot*) { Refuse("Insert"); }
void TSampleListFacade::Move(std::int32_t, std::int32_t) { Refuse("Move"); }
std::int32_t TSampleListFacade::Remove(IEMRoot*) { Refuse("Remove"); }
void TSampleListFacade::SetCapacity(std::int32_t) { Refuse("SetCapacity"); }
void TSampleListFacade::SetDuplicates(Rtl::TDuplicates) { Refuse("SetDuplicates"); }
void TSampleListFacade::SetItems(std::int32_t, IEMRoot*) { Refuse("SetItems"); }
void TSampleListFacade::SetSampleItems(std::int32_t, IEMSample*) { Refuse("SetItems"); }

namespace {
// The registrars run while static objects are initialized, before any of these classes is looked
// up at run time.
const Rtl::TClassRegistrar RegisterAnlsAndSampleInfoClass(TAnlsAndSampleInfo::StaticClass());
const Rtl::TClassRegistrar RegisterSampleListFacadeClass(TSampleListFacade::StaticClass());
const Rtl::TClassRegistrar RegisterSampleFacadeClass(TSampleFacade::StaticClass());
// Sample facades get no class id here: Facade creates them directly from their class.
const TModelClassIdsRegistrar AnlsAndSampleInfoClassIds({
    {"AnlsAndSampleInfo", "Analysis and Sample information", "Sample List", &TAnlsAndSampleInfo::StaticClass()},
    {"SampleListFacade", "Sample list facade", "Sample List", &TSampleListFacade::StaticClass()},
});
} // namespace

} // namespace BaseModel
