/*
 * Implements an analysis whose samples carry text values in columns that can be added, renamed and
 * deleted. The analysis creates its column list on first use, and the list points back to it. The
 * values live in the samples, one map per channel keyed by column name, so the name is the only
 * link between a column and its values. A rename therefore goes from the column through the list
 * to the analysis, which walks its samples; a deletion starts at the list. Column types come from
 * a registry held by the analysis service, which must be found before a column can be added.
 */
#include "analysis/userdef/impUsrDefAnalysis.h"

#include "analysis/userdef/impUsrDefColTypes.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"

#include <algorithm>
#include <cctype>
#include <set>

using Rtl::Intf;
using namespace BaseRuntime;
using namespace BaseModel;

namespace UserDefModel {

namespace {
// Both overloads end in a throw, so code after a failed check may rely on the condition, as Add
// does when it uses `index` after excluding negative values.
[[noreturn]] void Fail(const std::string& message, std::int32_t number) {
    throw EUserDefined(message, number, NelkoES_Warning);
}
[[noreturn]] void Fail(const char* format, const std::string& argument, std::int32_t number) {
    throw EUserDefined(NelkoFmt, format, {argument}, number, NelkoES_Warning);
}
// The numbered keys of the stored sample: the word directly followed by the 1-based number.
std::string Key(const char* word, std::int32_t number) { return word + std::to_string(number); }
// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// characters are taken as unsigned, since std::tolower is undefined for negative values other than
// EOF.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
// Gets from the interface to the implementing object, which has calls the interface is not used
// for here, such as SetAnalysis and ColumnRenamed. Null comes back for a null interface and for
// another implementation, so callers test the result. The pointer does not keep the list alive.
TUserDefinedColumns* ListObject(IUserDefinedColumns* columns) {
    Intf<IVodRoot> root = columns ? Rtl::Supports<IVodRoot>(Intf<Rtl::IInterface>(columns)) : nullptr;
    return root ? dynamic_cast<TUserDefinedColumns*>(root->GetObject()) : nullptr;
}
} // namespace

// ---- TUserDefinedAnalysis

void TUserDefinedAnalysis::BeforeDestruction() {
    // Others may still hold the column list when the analysis goes, so its plain back pointer is
    // cleared before the reference is dropped. Otherwise a later rename would call a destroyed
    // analysis.
    if (auto* list = ListObject(FColumns.get())) list->SetAnalysis(nullptr);
    FColumns = nullptr;
    TChannelAnalysis::BeforeDestruction();
}

Intf<IUserDefinedColumns> TUserDefinedAnalysis::GetColumns() {
    if (!FColumns) {
        FColumns = Rtl::As<IUserDefinedColumns>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TUserDefinedColumns::StaticClass(), AsEMRoot(), ""));
        // Without this back pointer the list would still work, but renaming or deleting a column
        // would leave the samples' values as they were.
        if (auto* list = ListObject(FColumns.get())) list->SetAnalysis(this);
    }
    return FColumns;
}

void TUserDefinedAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysis::LoadFromStream(reader, owner, version);
    // The existing list object is filled in place instead of being replaced, so its back pointer
    // to the analysis survives loading.
    Intf<IQblStreamable> columns = Rtl::As<IQblStreamable>(GetColumns());
    if (reader->HasName("Columns")) {
        reader->ReadObject(columns.get(), owner, "Columns");
    } else {
        // A stream without the entry leaves an empty list, so columns from before the load do not
        // remain.
        Rtl::As<IEMRoot>(columns)->Clear(false, true);
    }
}

void TUserDefinedAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysis::SaveToStream(writer, owner);
    // GetColumns makes the list if nobody asked for it yet, so the entry is also written for an
    // analysis without columns.
    writer->WriteObject(Rtl::As<IQblStreamable>(GetColumns()).get(), owner, "Columns");
}

// Visits the samples of both lists. A missing list is skipped, and so are items that are not
// user-defined samples.
template <class F>
void TUserDefinedAnalysis::ForEachSample(F&& f) {
    // The report list may hold the same samples as the sample list: each is visited once.
    std::set<TUserDefinedSample*> seen;
    for (const Intf<AnalysisModel::IAnalysisSampleList>& list : {GetSampleList(), GetReportSampleList()}) {
        Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
        for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
            Intf<IEMRoot> item = items->GetItems(i);
            auto* sample = item ? dynamic_cast<TUserDefinedSample*>(item->GetObject()) : nullptr;
            if (sample && seen.insert(sample).second) f(*sample);
        }
    }
}

// Called through the list once the column already has its new name, so both names have to be
// passed in.
void TUserDefinedAnalysis::MoveColumnValues(const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return;
    ForEachSample([&](TUserDefinedSample& s) { s.RenameColumn(oldName, newName); });
}

void TUserDefinedAnalysis::RemoveColumnValues(const std::string& name) {
    ForEachSample([&](TUserDefinedSample& s) { s.RemoveColumn(name); });
}

// ---- TUserDefinedColumns

TUserDefinedColumns::~TUserDefinedColumns() { ReleaseAll(); }

// Columns may outlive the list when others hold them, so each one's container pointer is cleared
// before the list lets go. The samples' values are not touched here; Add removes any that are left
// under the name it gives a new column.
void TUserDefinedColumns::ReleaseAll() {
    for (const Intf<IUserDefinedColumn>& column : FItems)
        if (Intf<IUserDefinedColumnEx> ex = Rtl::Supports<IUserDefinedColumnEx>(column)) ex->SetContainer(nullptr);
    FItems.clear();
}

void TUserDefinedColumns::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    ReleaseAll();
}

Intf<IUserDefinedColumn> TUserDefinedColumns::GetItems(std::int32_t index) {
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)];
}

Intf<IUserDefinedAnalysisService> TUserDefinedColumns::AnalysisService() {
    // The service is kept once found. A failed search throws and leaves FService null, so the next
    // call searches again.
    if (!FService) {
        Intf<IServiceManager> manager = NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
        Intf<IService> service = manager ? manager->GetService(IUserDefinedAnalysisService::IID) : nullptr;
        FService = service ? Rtl::Supports<IUserDefinedAnalysisService>(service) : nullptr;
        if (!FService) Fail("Could not find the User-defined analysis service.", 7109);
    }
    return FService;
}

// Takes the lowest free number: with "Default column 1" and "Default column 3" in the list it
// gives "Default column 2". The loop ends because the list can hold just finitely many names.
std::string TUserDefinedColumns::DefaultName() {
    for (std::int32_t n = 1;; ++n) {
        std::string name = "Default column " + std::to_string(n);
        if (ValidName(name)) return name;
    }
}

Intf<IUserDefinedColumn> TUserDefinedColumns::Add(const std::string& typeName) {
    Intf<IUserDefinedColumnTypes> types = AnalysisService()->GetColumnTypes();
    // The lookup ignores case, and a missing registry counts as an unknown type.
    const std::int32_t index = types ? types->IndexOfName(typeName) : -1;
    if (index < 0) Fail("Cannot add a column of unknown type: %s", typeName, 7104);
    Intf<IEMRoot> object = intDUDuvModelSvc::ExpModel()->CreateObject(types->GetTypes(index), AsEMRoot(), "");
    Intf<IUserDefinedColumn> column = Rtl::As<IUserDefinedColumn>(object);
    const std::string name = DefaultName();
    if (Intf<IUserDefinedColumnEx> ex = Rtl::Supports<IUserDefinedColumnEx>(column)) {
        // Stores the name as it was registered, not as the caller spelled it. The container is set
        // before the name so that the name is checked against the list; the column is not in
        // FItems yet and cannot clash with itself.
        ex->SetTypeName(types->GetNames(index));
        ex->SetContainer(this);
        ex->DoSetName(name);
    } else {
        column->SetName(name);
    }
    // A new column starts empty, whatever a sample kept under its name.
    if (FAnalysis) FAnalysis->RemoveColumnValues(name);
    FItems.push_back(column);
    // Sent after the column is in FItems, so whoever reacts to the change finds it in the list.
    Modified(AsEMRoot(), "Columns", mtInsert);
    return column;
}

void TUserDefinedColumns::Delete(std::int32_t index) {
    // A bad index throws here, before anything is changed. The local reference keeps the column
    // alive after the erase, since its name is still needed to remove its values.
    Intf<IUserDefinedColumn> column = GetItems(index);
    FItems.erase(FItems.begin() + index);
    if (Intf<IUserDefinedColumnEx> ex = Rtl::Supports<IUserDefinedColumnEx>(column)) ex->SetContainer(nullptr);
    // Its values go with it: a later column of that name starts empty.
    if (FAnalysis) FAnalysis->RemoveColumnValues(column->GetName());
    Modified(AsEMRoot(), "Columns", mtDeleted);
}

// Compares interface pointers, not names or contents; -1 means the column is not in this list.
std::int32_t TUserDefinedColumns::IndexOfColumn(IUserDefinedColumn* column) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == column) return static_cast<std::int32_t>(i);
    return -1;
}

// Compares exactly, so "Ratio" and "ratio" can both be column names, unlike the names of column
// types.
std::int32_t TUserDefinedColumns::IndexOfName(const std::string& name) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GetName() == name) return static_cast<std::int32_t>(i);
    return -1;
}

// A name held by any column of the list counts as used, including the name of the column that is
// being renamed.
bool TUserDefinedColumns::ValidName(const std::string& name) { return !name.empty() && IndexOfName(name) < 0; }

// A list without an analysis has no samples whose values would have to move.
void TUserDefinedColumns::ColumnRenamed(const std::string& oldName, const std::string& newName) {
    if (FAnalysis) FAnalysis->MoveColumnValues(oldName, newName);
}

void TUserDefinedColumns::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    // The count goes in front of the columns because LoadFromStream reads exactly that many
    // objects.
    writer->WriteStartList(GetCount(), "ColumnList");
    for (const Intf<IUserDefinedColumn>& column : FItems)
        writer->WriteObject(Rtl::As<IQblStreamable>(column).get(), owner, "");
    writer->WriteEndList();
}

void TUserDefinedColumns::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    ReleaseAll();
    const std::int32_t count = reader->ReadStartList("ColumnList");
    // A negative count means there is no list to read, so the list stays empty and no list end is
    // read either.
    if (count < 0) return;
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IQblStreamable> s = reader->ReadObject(owner, "", nullptr);
        Intf<IUserDefinedColumn> column = s ? Rtl::Supports<IUserDefinedColumn>(s) : nullptr;
        // An object that cannot be read or is not a column is left out, so the list can end up
        // shorter than the stored count. The container is set after the object has been read, so
        // the list takes no part while the column loads.
        if (!column) continue;
        // A loaded column belongs to the list like an added one, so its later names are checked against it.
        if (Intf<IUserDefinedColumnEx> ex = Rtl::Supports<IUserDefinedColumnEx>(column)) ex->SetContainer(this);
        SetupChildModification(Rtl::As<IEMRoot>(column).get());
        FItems.push_back(column);
    }
    reader->ReadEndList();
}

// ---- TUserDefinedColumn

void TUserDefinedColumn::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    // Copies the field directly, since SetTypeName refuses to replace a type name that is already
    // set.
    if (auto* column = dynamic_cast<TUserDefinedColumn*>(source)) FTypeName = column->FTypeName;
}

bool TUserDefinedColumn::EquivalentTo(IIntfPersistent* other) {
    if (!TEMNamedObject::EquivalentTo(other)) return false;
    Intf<IUserDefinedColumn> column = other ? Rtl::Supports<IUserDefinedColumn>(other) : nullptr;
    return column && column->GetTypeName() == FTypeName;
}

// The check comes first, so a refused name changes nothing. Afterwards the stored FName is
// compared, not `value`, so values move just when the name really changed. Renaming "Default
// column 1" to "Ratio" moves each value to the key "Ratio"; a first name, with nothing before it,
// moves none.
void TUserDefinedColumn::DoSetName(const std::string& value) {
    if (FContainer && !FContainer->ValidName(value)) Fail("Name \"%s\" already used in list.", value, 7110);
    const std::string old = FName;
    TEMNamedObject::DoSetName(value);
    if (!old.empty() && old != FName)
        if (auto* list = ListObject(FContainer)) list->ColumnRenamed(old, FName);
}

// The type can be set once. Repeating the current value is accepted silently, which includes an
// empty value while no type is set yet.
void TUserDefinedColumn::SetTypeName(const std::string& value) {
    if (value == FTypeName) return;
    if (value.empty()) Fail("Cannot set TypeName to an empty string.", 7111);
    if (!FTypeName.empty()) Fail("Cannot re-assign TypeName.", 7112);
    FTypeName = value;
}

void TUserDefinedColumn::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    // Without a stored entry the present type name stays. The field is set directly, so loading is
    // not held to the rule that a type is given once.
    FTypeName = reader->ReadString("TypeName", FTypeName);
}

void TUserDefinedColumn::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    writer->WriteString(FTypeName, "TypeName");
}

// ---- TUserDefinedColumnTypes

const TUserDefinedColumnTypes::TEntry& TUserDefinedColumnTypes::At(std::int32_t index) {
    // The three getters below all go through this check, so an index outside 0 to GetCount() - 1
    // throws instead of reading past the vector.
    if (index < 0 || index >= GetCount()) throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FTypes[static_cast<std::size_t>(index)];
}

std::string TUserDefinedColumnTypes::GetDescriptions(std::int32_t index) { return At(index).Description; }
std::string TUserDefinedColumnTypes::GetNames(std::int32_t index) { return At(index).Name; }
Rtl::TClass TUserDefinedColumnTypes::GetTypes(std::int32_t index) { return At(index).Class; }

std::int32_t TUserDefinedColumnTypes::IndexOfName(const std::string& name) {
    for (std::size_t i = 0; i < FTypes.size(); ++i)
        if (SameTextIgnoringCase(FTypes[i].Name, name)) return static_cast<std::int32_t>(i);
    return -1;
}

// All checks run before the first change, so a refused type is in neither the local list nor the
// schema registry. The two are kept in step here and in UnregisterType.
void TUserDefinedColumnTypes::RegisterType(const std::string& name, const std::string& description,
                                           Rtl::TClass columnClass) {
    if (name.empty()) Fail("Cannot register a column type with no name.", 7105);
    if (!columnClass) Fail("Cannot register a nil column type.", 7106);
    if (IndexOfName(name) >= 0) Fail("Duplicate column type defined.", 7107);
    // Add converts each object it creates to this interface, so an unsuitable class is refused at
    // registration and not when a column is added.
    if (!columnClass->Supports(IUserDefinedColumn::IID)) Fail("Type does not support interface IUserDefinedColumn.", 7108);
    FTypes.push_back({name, description, columnClass});
    SchemaRegistry()->RegisterObjectClass(name, description, columnClass, "Unknown", false, std::string());
}

void TUserDefinedColumnTypes::UnregisterType(const std::string& name) {
    const std::int32_t index = IndexOfName(name);
    if (index < 0) return;
    // The registered spelling is copied before the erase destroys it: the lookup ignores case, so
    // `name` may differ from the name the schema registry was given. An unknown name was ignored
    // above.
    const std::string registered = FTypes[static_cast<std::size_t>(index)].Name;
    FTypes.erase(FTypes.begin() + index);
    SchemaRegistry()->UnregisterObjectClass(registered);
}

// ---- TUserDefinedSample

std::string TUserDefinedSample::GetData(const std::string& column, std::int32_t channel) {
    // A channel beyond the stored ones and a column without an entry both read as an empty text,
    // so reading does not enlarge the data.
    if (channel < 0 || channel >= ChannelCount()) return std::string();
    const auto& entries = FData[static_cast<std::size_t>(channel)];
    const auto at = entries.find(column);
    return at == entries.end() ? std::string() : at->second;
}

void TUserDefinedSample::SetData(const std::string& column, std::int32_t channel, const std::string& value) {
    if (column.empty()) Fail("Column must be a non-empty string.", 7113);
    if (channel < 0) Fail("ChannelNo cannot be negative.", 7114);
    // Channels count from 0 and are added as needed: writing channel 3 to a sample with one
    // channel makes four, with empty maps in between. This happens before the value is looked at,
    // so clearing a value can add channels too.
    if (channel >= ChannelCount()) FData.resize(static_cast<std::size_t>(channel) + 1);
    auto& entries = FData[static_cast<std::size_t>(channel)];
    // An empty value removes the entry instead of storing it, which matches GetData, where a
    // missing entry reads as empty.
    if (value.empty()) {
        entries.erase(column);
    } else {
        entries[column] = value;
    }
}

void TUserDefinedSample::RenameColumn(const std::string& oldName, const std::string& newName) {
    for (auto& entries : FData) {
        auto at = entries.find(oldName);
        if (at == entries.end()) {
            // The column has no value in this channel, so one left under the new name is removed;
            // otherwise the renamed column would show a value it never had.
            entries.erase(newName);
            continue;
        }
        // The value is moved out first because the erase invalidates `at`. An older value under
        // the new name is overwritten.
        std::string value = std::move(at->second);
        entries.erase(at);
        entries[newName] = std::move(value);
    }
}

void TUserDefinedSample::RemoveColumn(const std::string& name) {
    for (auto& entries : FData) entries.erase(name);
}

// Stored numbers start at 1: channel 0 is written as "DataList1", with entries "DataName1" and
// "DataValue1" onwards. The entry numbers restart in each channel's list, and LoadFromStream
// builds the same keys.
void TUserDefinedSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysisSample::SaveToStream(writer, owner);
    writer->WriteInteger(ChannelCount(), "ChannelCount");
    for (std::int32_t c = 1; c <= ChannelCount(); ++c) {
        const auto& entries = FData[static_cast<std::size_t>(c - 1)];
        writer->WriteStartList(static_cast<std::int32_t>(entries.size()), Key("DataList", c));
        std::int32_t k = 0;
        for (const auto& [name, value] : entries) {
            ++k;
            writer->WriteString(name, Key("DataName", k));
            writer->WriteString(value, Key("DataValue", k));
        }
        writer->WriteEndList();
    }
}

void TUserDefinedSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    FData.clear();
    TChannelAnalysisSample::LoadFromStream(reader, owner, version);
    // One channel is assumed when no count is stored, and a negative count is treated as 0 so that
    // the resize below gets a valid size.
    const std::int32_t channels = std::max(0, reader->ReadInteger("ChannelCount", 1));
    FData.resize(static_cast<std::size_t>(channels));
    for (std::int32_t c = 1; c <= channels; ++c) {
        const std::int32_t count = reader->ReadStartList(Key("DataList", c));
        // A missing list leaves this channel empty but keeps its place, so later channels are not
        // shifted.
        if (count < 0) continue;
        auto& entries = FData[static_cast<std::size_t>(c - 1)];
        for (std::int32_t k = 1; k <= count; ++k) {
            std::string name = reader->ReadString(Key("DataName", k), std::string());
            std::string value = reader->ReadString(Key("DataValue", k), std::string());
            // An empty name or value is no entry; a second entry for a name is refused.
            if (!name.empty() && !value.empty()) entries.emplace(std::move(name), std::move(value));
        }
        reader->ReadEndList();
    }
}

// ---- TUserDefAnalysisService

void TUserDefAnalysisService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    FVersionDescription = "KORAL User-defined Analysis Module";
    // The reference held by the service keeps the registry alive. It has to exist before the next
    // line can register the package's column types in it.
    FColumnTypes = Intf<IUserDefinedColumnTypes>(static_cast<IUserDefinedColumnTypes*>(Rtl::New<TUserDefinedColumnTypes>()));
    impUsrDefColTypes::RegisterColumnTypes(FColumnTypes.get());
}

// The column types are unregistered while the registry still exists, since UnregisterType also
// takes their classes out of the schema registry; dropping the reference alone would not do that.
void TUserDefAnalysisService::BeforeDestruction() {
    if (FColumnTypes) impUsrDefColTypes::UnregisterColumnTypes(FColumnTypes.get());
    FColumnTypes = nullptr;
    TBaseAnalysisService::BeforeDestruction();
}

std::vector<std::string> TUserDefAnalysisService::GetAnalysisNames() { return {AnalysisName}; }

void TUserDefAnalysisService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    // The class comes first because the analysis type is registered with the object returned here.
    Intf<IObjectClass> analysisClass = registry->RegisterObjectClass(
        AnalysisName, "User-defined analysis", &TUserDefinedAnalysis::StaticClass(), "Analysis", false, std::string());
    analysisClass->SetShortName("User defined");
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), "Other Methods", "Experiment",
                                                            {"ProgramSetup"});
    registry->RegisterObjectClass("UsrDefSample", "UsrDefSample", &TUserDefinedSample::StaticClass(), "Other", false,
                                  std::string());
}

// Removes the analysis type before the class it was registered with, the reverse of
// RegisterAnalysis.
void TUserDefAnalysisService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // The analysis type and the sample class belong to this package too: they go with it, so that nothing is left
    // naming a class of an unloaded library.
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(AnalysisName, "Other Methods");
    SchemaRegistry()->UnregisterObjectClass("UsrDefSample");
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
}

namespace {
// These constants register the classes during static initialisation, before the service is
// constructed or RegisterAnalysis is called.
const Rtl::TClassRegistrar RegisterAnalysisClass(TUserDefinedAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterColumnsClass(TUserDefinedColumns::StaticClass());
const Rtl::TClassRegistrar RegisterColumnClass(TUserDefinedColumn::StaticClass());
const Rtl::TClassRegistrar RegisterSampleClass(TUserDefinedSample::StaticClass());
const Rtl::TClassRegistrar RegisterServiceClass(TUserDefAnalysisService::StaticClass());
// Makes the service class known under a second name besides that of the class itself.
const Rtl::TClassAliasRegistrar ServiceAlias(TUserDefAnalysisService::StaticClass(), "KORAL_UserDefinedAnalysisService");
} // namespace

} // namespace UserDefModel
