/*
 * Defines what the object store indexes and asks questions against those indexes. GetDescriptors
 * supplies named paths into stored objects, each with the version that introduced it, and the
 * query methods refer to the same names as plain strings, so a renamed descriptor must be changed
 * in both places. Conditions are built as small trees, joined by "and", "or" or "diff", and handed
 * to the persistence manager as text. The instrument and experiment tools hold no family knowledge
 * themselves: they look up the family tools in the schema and combine what these return. A
 * persistence manager must be set before a query runs.
 */
#include "model/impExpModelQuery.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModel.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sys/TextCase.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

using P = TDescriptorPath;
// These helpers each make one step of a descriptor path, so that a path further down reads from
// the stored object to the indexed property.
P Cls(const std::string& v) { return {P::Class, v}; }
P Nm(const std::string& v) { return {P::Name, v}; }
P Lst(const std::string& v) { return {P::List, v}; }
// A list item step carries no value, because it stands for the items of the list named before it.
P Itm() { return {P::Item, ""}; }
P Prp(const std::string& v) { return {P::Prop, v}; }

// Takes the first path by value, so a shared prefix can be extended several times without being
// changed.
std::vector<P> Join(std::vector<P> a, const std::vector<P>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Intf<IObjectClassList> QueryToolClasses() { return Schema()->GetObjectClassList(intQuery::QueryToolCategory); }

} // namespace

// ---- TNameOwnerQueryTool

void TNameOwnerQueryTool::AddDescriptor(std::int32_t aVersion, std::int32_t since, TInterfaceDynArray& list,
                                        const std::string& name, TQueryValueType type, const std::vector<P>& path,
                                        const std::string& valueAttribute) {
    // Adds only what the given version does not have yet. With since 2, version 1 gets the
    // descriptor and version 2 does not, so a new or changed descriptor needs a higher number to
    // reach existing stores.
    if (aVersion >= since) return;
    Intf<IQueryObjectDescriptor> descriptor = CreateDescriptor(name, type, valueAttribute);
    // The steps are appended in the order given, from the outer object inwards; another order
    // would describe another path.
    for (const P& item : path) {
        switch (item.Kind) {
        case P::Class: descriptor->AddObject(item.Value, otClass); break;
        case P::Name: descriptor->AddObject(item.Value, otName); break;
        case P::List: descriptor->AddList(item.Value); break;
        case P::Item: descriptor->AddListItem(true); break;
        case P::Prop: descriptor->AddProperty(item.Value); break;
        }
    }
    list.emplace_back(descriptor.get());
}

// A null query gives a null result, but the persistence manager is checked first in either case.
Intf<IQueryResults> TNameOwnerQueryTool::Run(IBaseQuery* query, bool checkRights) {
    AssertPersistenceMgr();
    if (!query) return nullptr;
    return GetPersistenceMgr()->Query(query->GetQueryString(), checkRights);
}

// Asks for one value in several indexes at once: an object is found if any of the descriptors
// matches. If the conditions combine to nothing, no query is run and the result is null, so
// callers have to test for that.
Intf<IQueryResults> TNameOwnerQueryTool::OrOf(const std::vector<std::string>& descriptors, const std::string& value,
                                              bool checkRights) {
    AssertPersistenceMgr();
    TQueryList list;
    for (const std::string& d : descriptors) AddQueryToList(CreateSimpleQuery(d, value, true).get(), list);
    Intf<IBaseQuery> query = CombineQueries(list, "or");
    return query ? Run(query.get(), checkRights) : nullptr;
}

// The descriptor names come from the concrete tool; this method only joins them. It runs with
// checkRights false, as does the name query below.
Intf<IQueryResults> TNameOwnerQueryTool::ExecuteOwnerQuery(const std::string& ownerUID) {
    std::vector<std::string> descriptors;
    GetOwnerDescriptors(descriptors);
    return OrOf(descriptors, ownerUID, false);
}

Intf<IQueryResults> TNameOwnerQueryTool::ExecuteNameQuery(const std::string& name) {
    std::vector<std::string> descriptors;
    GetNameDescriptors(descriptors);
    return OrOf(descriptors, name, false);
}

// ---- TQueryQueryTool

void TQueryQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>&) {
    // All four belong to version 1, so only a store at version 0 receives them.
    AddDescriptor(v, 1, list, "QueryOwner", qtString, {Cls("Query"), Prp("OwnerUID")});
    AddDescriptor(v, 1, list, "QueryName", qtString, {Cls("Query"), Prp("name")});
    AddDescriptor(v, 1, list, "QueryLastModified", qtDateTime, {Cls("Query"), Prp("LastModified")});
    AddDescriptor(v, 1, list, "QueryCreated", qtDateTime, {Cls("Query"), Prp("Created")});
}

// ---- TCCQueryTool

void TCCQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>&) {
    const P cc = Cls("ExtColorCompensation");
    AddDescriptor(v, 1, list, "ColorCompName", qtString, {cc, Prp("name")});
    AddDescriptor(v, 1, list, "ColorCompOwner", qtString, {cc, Prp("OwnerUID")});
    AddDescriptor(v, 1, list, "ColorCompCreated", qtDateTime, {cc, Prp("Created")});
    AddDescriptor(v, 1, list, "ColorCompLastModified", qtDateTime, {cc, Prp("LastModified")});
    AddDescriptor(v, 1, list, "ColorCompInstrId", qtString, {cc, Prp("CCInstrumentID")});
    AddDescriptor(v, 1, list, "ColorCompChemistry", qtString, {cc, Prp("CCChemistryTag")});
    AddDescriptor(v, 1, list, "ColorCompCalibDate", qtDateTime, {cc, Prp("CCInstrumentCalibrateDate")});
    // Added one version later than the others: a store at version 1 gets this descriptor alone.
    AddDescriptor(v, 2, list, "ColorCompID", qtString, {cc, Prp("ColorCompId")});
}

// Builds the instrument part shared by both colour compensation queries. The setting CCWithoutID
// of the experiment provider service decides whether the instrument matters; without that service
// or its configuration the answer is "no" and the given id is used.
Intf<IBaseQuery> TCCQueryTool::InstrumentCondition(const std::string& instrumentID) {
    Intf<IService> provider = Nelko()->GetServiceManager()->GetService(IEMExpProvider::IID);
    std::string withoutId = "no";
    if (Intf<IVodConfigFolder> config = provider ? provider->GetConfiguration() : nullptr)
        withoutId = config->DefaultValueByName("CCWithoutID", "no");
    // With "yes" the pattern "*" accepts whatever instrument id is stored, and the argument is
    // ignored.
    if (Sys::SameTextAscii(withoutId, "yes")) return CreateSimpleQuery("ColorCompInstrId", "*", "like");
    return CreateSimpleQuery("ColorCompInstrId", instrumentID, false);
}

// Has two modes. With a compensation id, both conditions must hold; without one, the query looks
// for compensations of the instrument that carry no id.
Intf<IQueryResults> TCCQueryTool::ExecuteCCQuery(const std::string& instrumentID, const std::string& ccID,
                                                 std::string& error) {
    AssertPersistenceMgr();
    Intf<IBaseQuery> instrument = InstrumentCondition(instrumentID);
    Intf<IBaseQuery> query;
    if (!ccID.empty())
        query = CreateQueryNode(instrument.get(), CreateSimpleQuery("ColorCompID", ccID, false).get(), "and");
    else
        query = CreateQueryNode(instrument.get(), CreateSimpleQuery("ColorCompID", "*", "like").get(), "diff");
    Intf<IQueryResults> results = Run(query.get(), true);
    // Cleared on each call, so text from an earlier query does not survive a successful one. On
    // failure the caller gets the message along with a null or empty result.
    error.clear();
    if (!results || results->GetCount() == 0) {
        error = "No color compensations found for instrument \"" + instrumentID + "\"";
        if (!ccID.empty()) error += " with color comp id \"" + ccID + "\"";
    }
    return results;
}

// Searches narrowly first, by instrument, chemistry and calibration date together, and widens the
// search if that finds nothing.
Intf<IQueryResults> TCCQueryTool::ExecuteCCQuery(const std::string& instrumentID, const std::string& chemistry,
                                                 double calibDate, std::string& error) {
    AssertPersistenceMgr();
    Intf<IBaseQuery> instrument = InstrumentCondition(instrumentID);
    TQueryList list;
    AddQueryToList(instrument.get(), list);
    AddQueryToList(CreateSimpleQuery("ColorCompChemistry", chemistry, false).get(), list);
    AddQueryToList(CreateDateQuery("ColorCompCalibDate", calibDate, "eq").get(), list);
    Intf<IQueryResults> results = Run(CombineQueries(list, "and").get(), true);
    // The second attempt uses the instrument alone, so a hit may have another chemistry or date
    // while the error text stays empty. With a single condition in the list it would repeat the
    // same question, hence the size test.
    if ((!results || results->GetCount() == 0) && list.size() > 1) results = Run(instrument.get(), true);
    error.clear();
    if (!results || results->GetCount() == 0)
        error = "No color compensations found for instrument \"" + instrumentID + "\"";
    return results;
}

// ---- TExpKitQueryTool

void TExpKitQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>& replaced) {
    const P kit = Cls("ExperimentKit");
    // The common start of the paths into a kit's templates: from the kit to its Templates object,
    // through the list "emlist" to each Template.
    const std::vector<P> tpl = {kit, Nm("Templates"), Lst("emlist"), Cls("Template")};
    if (v < 1) {
        // The two old names are given up, and the same kind of information is indexed below under
        // names ending in New. Queries in this tool use the new names.
        replaced.push_back("ExperimentKitChemistry");
        replaced.push_back("ExperimentKitLotNo");
    }
    AddDescriptor(v, 1, list, "ExperimentKitOwner", qtString, {kit, Prp("OwnerUID")});
    AddDescriptor(v, 1, list, "ExperimentKitName", qtString, {kit, Prp("name")});
    AddDescriptor(v, 1, list, "ExperimentKitCreated", qtDateTime, {kit, Prp("Created")});
    AddDescriptor(v, 1, list, "ExperimentKitLastModified", qtDateTime, {kit, Prp("LastModified")});
    AddDescriptor(v, 1, list, "ExperimentKitLotNoNew", qtString, Join(tpl, {Nm("TplObject"), Prp("LotNo")}));
    AddDescriptor(v, 1, list, "ExperimentKitChemistryNew", qtString, Join(tpl, {Nm("TplObject"), Prp("ChemistryTag")}));
    // Stops at the template itself and takes its name, without going into TplObject.
    // ExecuteKitQuery depends on this descriptor.
    AddDescriptor(v, 2, list, "ExperimentKitTplName", qtString, Join(tpl, {Prp("name")}));
}

// Recognises the wanted kits by content: they contain a template named "SampleEditor".
Intf<IQueryResults> TExpKitQueryTool::ExecuteKitQuery() {
    AssertPersistenceMgr();
    return Run(CreateSimpleQuery("ExperimentKitTplName", "SampleEditor", "eq").get(), true);
}

Intf<IQueryResults> TExpKitQueryTool::ExecuteChemistryQuery(const std::string& chemistry, const std::string& lotNo) {
    AssertPersistenceMgr();
    // Without either criterion the general kit query answers. If just one is empty, both
    // conditions are still built and the empty text goes into its own.
    if (chemistry.empty() && lotNo.empty()) return ExecuteKitQuery();
    Intf<IBaseQuery> query = CreateQueryNode(CreateSimpleQuery("ExperimentKitChemistryNew", chemistry, true).get(),
                                             CreateSimpleQuery("ExperimentKitLotNoNew", lotNo, true).get(), "and");
    return Run(query.get(), true);
}

// ---- TSecurityQueryTool

void TSecurityQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>& replaced) {
    // Names the caller had already collected in this list are dropped here.
    replaced.clear();
    // Works by the same version rule as AddDescriptor, with number codes for the steps: 0 is a
    // class, 1 a list, 2 a list item, 4 a named object, and other numbers, such as the 3 used
    // below, a property.
    auto add = [&](std::int32_t since, const std::string& name, std::initializer_list<std::pair<int, std::string>> path) {
        if (v >= since) return;
        Intf<IQueryObjectDescriptor> d = CreateDescriptor(name, qtString, "");
        for (const auto& [kind, value] : path) {
            if (kind == 0) d->AddObject(value, otClass);
            else if (kind == 1) d->AddList(value);
            else if (kind == 2) d->AddListItem(true);
            else if (kind == 4) d->AddObject(value, otName);
            else d->AddProperty(value);
        }
        list.emplace_back(d.get());
    };
    add(1, "LoginName", {{0, "User"}, {3, "Username"}});
    add(1, "UserName", {{0, "User"}, {3, "name"}});
    // A user keeps its credentials as a model list object named "Credentials" whose items are in its list
    // "emlist"; the account identifier's path follows that form. Stores indexed by a version before 4 hold a
    // path that finds nothing: it is replaced.
    if (v >= 2 && v < 4) replaced.push_back("UserSID");
    // A store at version 3 has the old entry replaced and this one added. At version 1 it is only
    // added, and from version 4 on neither happens.
    add(4, "UserSID", {{0, "User"}, {4, "Credentials"}, {1, "emlist"}, {2, ""}, {3, "SID"}});
    add(3, "UserAccess", {{0, "UserAccess"}, {3, "name"}});
}

// This and the next three methods only build a condition; running it is left to the caller, who
// can also combine it with others.
Intf<IBaseQuery> TSecurityQueryTool::GetUserLoginQuery(const std::string& loginName) {
    return CreateSimpleQuery("LoginName", loginName, "eq");
}
Intf<IBaseQuery> TSecurityQueryTool::GetUserNameQuery(const std::string& name) {
    return CreateSimpleQuery("UserName", name, "eq");
}
Intf<IBaseQuery> TSecurityQueryTool::GetUserSIDQuery(const std::string& sid) {
    return CreateSimpleQuery("UserSID", sid, "eq");
}
// The pattern "*" stands for any name, so no particular access object is singled out.
Intf<IBaseQuery> TSecurityQueryTool::GetUserAccessQuery() { return CreateSimpleQuery("UserAccess", "*", true); }

// Asks with checkRights false, so that a login name counts as taken whatever the current user may
// see.
bool TSecurityQueryTool::LoginNameUsed(const std::string& loginName) {
    AssertPersistenceMgr();
    Intf<IBaseQuery> query = GetUserLoginQuery(loginName);
    // Stops with an exception, because answering false here would report the name as free without
    // having looked.
    if (!query) throw Rtl::EAssertionFailed("GetUserLoginQuery returned a nil IBaseQuery.");
    Intf<IQueryResults> results = GetPersistenceMgr()->Query(query->GetQueryString(), false);
    // A null result counts as not used.
    return results && results->GetCount() > 0;
}

// Adds up what each tool with an owner query finds: 3 from one, null from another and 2 from a
// third make 5. Nothing compares the results with each other, so an object found by two tools is
// counted twice.
std::int32_t TSecurityQueryTool::UserObjectCount(const std::string& userUID) {
    AssertPersistenceMgr();
    std::int32_t count = 0;
    Intf<IObjectClassList> classes = QueryToolClasses();
    for (std::int32_t i = 0; i < classes->GetCount(); ++i) {
        Intf<IObjectClass> entry = classes->GetObjectClassItems(i);
        Rtl::TClass native = entry->GetNativeClass();
        // Tests the class before asking for a tool, which avoids creating tools that cannot
        // answer. Schema entries without a native class are passed over.
        if (!native || !native->Supports(IOwnerQueryTool::IID)) continue;
        Intf<IOwnerQueryTool> tool = Rtl::Supports<IOwnerQueryTool>(GetPersistenceMgr()->GetQueryTool(entry->GetName()));
        if (!tool) continue;
        if (Intf<IQueryResults> results = tool->ExecuteOwnerQuery(userUID)) count += results->GetCount();
    }
    return count;
}

// ---- TInstrumentQueryTool

std::vector<Intf<IExpModelInstrumentQueryTool>> TInstrumentQueryTool::FamilyTools() {
    // The list is built anew at each call, so a family tool registered in the schema is found
    // without a change here.
    std::vector<Intf<IExpModelInstrumentQueryTool>> tools;
    Intf<IObjectClassList> classes = QueryToolClasses();
    for (std::int32_t i = 0; i < classes->GetCount(); ++i) {
        Intf<IObjectClass> entry = classes->GetObjectClassItems(i);
        Rtl::TClass native = entry->GetNativeClass();
        if (!native || !native->Supports(IExpModelInstrumentQueryTool::IID)) continue;
        Intf<IInterface> created = Schema()->CreateObject(entry.get(), nullptr, "");
        // Tools created directly through the schema do not know the store yet. They are given this
        // tool's persistence manager before they are used.
        if (Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(created)) tool->Initialize(GetPersistenceMgr().get());
        if (Intf<IExpModelInstrumentQueryTool> family = Rtl::Supports<IExpModelInstrumentQueryTool>(created))
            tools.push_back(family);
    }
    return tools;
}

namespace {
// Unites the answers without duplicates, judged by object id: {1, 2} and {2, 3} give {1, 2, 3}.
// The result is null only if all answers are null, so an empty answer stays distinguishable.
Intf<IQueryResults> Merge(const std::vector<Intf<IQueryResults>>& answers) {
    Intf<IQueryResults> result;
    for (const Intf<IQueryResults>& answer : answers) {
        if (!answer) continue;
        if (!result) {
            // The first answer present is reused as the result and later extended in place; it
            // must not be needed unchanged elsewhere.
            result = answer;
            continue;
        }
        for (std::int32_t i = 0; i < answer->GetCount(); ++i)
            if (Intf<IPersistentProxy> proxy = answer->GetItems(i); proxy && !result->Contains(proxy->GetObjectId()))
                result->Add(proxy.get());
    }
    return result;
}
} // namespace

// Puts the same question to each family tool and merges the replies, so the caller does not need
// to know the families.
Intf<IQueryResults> TInstrumentQueryTool::ExecuteInstrumentNameQuery(const std::string& name) {
    AssertPersistenceMgr();
    std::vector<Intf<IQueryResults>> answers;
    for (const auto& tool : FamilyTools()) answers.push_back(tool->ExecuteInstrumentNameQuery(name));
    return Merge(answers);
}

Intf<IQueryResults> TInstrumentQueryTool::ExecuteInstrumentIDQuery(const std::string& id) {
    AssertPersistenceMgr();
    std::vector<Intf<IQueryResults>> answers;
    // A family without a reply may return null; Merge skips it.
    for (const auto& tool : FamilyTools()) answers.push_back(tool->ExecuteInstrumentIDQuery(id));
    return Merge(answers);
}

// ---- TExperimentQueryTool

void TExperimentQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>&) {
    AddDescriptor(v, 1, list, "ExpColorCompName", qtString,
                  {Cls("TColorCompList"), Lst("emlist"), Cls("ColorCompensation"), Prp("CCName")});
    // This path has no class step before the property, unlike the others here.
    AddDescriptor(v, 1, list, "ExpMacroName", qtString, {Prp("MacroName")});
    // Leads from the sample information list through each item to its properties, and there to the
    // name held by the GenSampleEditName entry. New in version 2.
    AddDescriptor(v, 2, list, "ExpSampleName", qtString,
                  {Nm("AnlsAndSampleInfo"), Nm("SampleInfoList"), Lst("emlist"), Itm(), Nm("SampleProperties"),
                   Lst("emlist"), Cls("GenSampleEditName"), Prp("name")});
}

// Finds the experiment families in the same way as the instrument tool finds its own: by class
// first, then create, initialize and collect.
std::vector<Intf<IExpModelExperimentQueryTool>> TExperimentQueryTool::FamilyTools() {
    std::vector<Intf<IExpModelExperimentQueryTool>> tools;
    Intf<IObjectClassList> classes = QueryToolClasses();
    for (std::int32_t i = 0; i < classes->GetCount(); ++i) {
        Intf<IObjectClass> entry = classes->GetObjectClassItems(i);
        Rtl::TClass native = entry->GetNativeClass();
        if (!native || !native->Supports(IExpModelExperimentQueryTool::IID)) continue;
        Intf<IInterface> created = Schema()->CreateObject(entry.get(), nullptr, "");
        if (Intf<IQueryTool> tool = Rtl::Supports<IQueryTool>(created)) tool->Initialize(GetPersistenceMgr().get());
        if (Intf<IExpModelExperimentQueryTool> family = Rtl::Supports<IExpModelExperimentQueryTool>(created))
            tools.push_back(family);
    }
    return tools;
}

// Each family contributes one descriptor name. The inherited name query joins them with "or" and
// so searches the experiments of all families together. Names are appended; the list is not
// cleared.
void TExperimentQueryTool::GetNameDescriptors(std::vector<std::string>& list) {
    for (const auto& tool : FamilyTools()) list.push_back(tool->GetNameDescriptor());
}

void TExperimentQueryTool::GetOwnerDescriptors(std::vector<std::string>& list) {
    for (const auto& tool : FamilyTools()) list.push_back(tool->GetOwnerDescriptor());
}

// Forms the same "or" tree as the inherited name query but returns it without running it, so that
// a caller can make it part of a larger condition.
Intf<IBaseQuery> TExperimentQueryTool::GetNameQuery(const std::string& name) {
    std::vector<std::string> descriptors;
    GetNameDescriptors(descriptors);
    TQueryList list;
    for (const std::string& d : descriptors) AddQueryToList(CreateSimpleQuery(d, name, true).get(), list);
    return CombineQueries(list, "or");
}

// ---- TExpModelExperimentQueryTool

void TExpModelExperimentQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list,
                                                  std::vector<std::string>& replaced) {
    // Descriptor names are formed from the class names of the concrete family: an experiment class
    // Abc yields AbcName, AbcCreated and so on. Renaming such a class therefore renames its
    // indexes.
    const std::string c = GetObjectClassName();
    const std::string s = GetSampleClassName();
    // The old sample name index is replaced and added again at the end with version 4 under the
    // same name, so a store at version 3 goes through both steps.
    if (v < 4) replaced.push_back(s + "SampleName");
    // No descriptor below carries version 5. For a store at version 4 this replacement is the only
    // change.
    if (v < 5) replaced.push_back("VKTExperimentSampleName");
    auto add = [&](std::int32_t since, const std::string& name, TQueryValueType type, std::vector<P> path) {
        if (v >= since) return;
        Intf<IQueryObjectDescriptor> d = CreateDescriptor(name, type, "");
        for (const P& item : path) {
            if (item.Kind == P::Class) d->AddObject(item.Value, otClass);
            else if (item.Kind == P::Name) d->AddObject(item.Value, otName);
            else if (item.Kind == P::List) d->AddList(item.Value);
            else if (item.Kind == P::Item) d->AddListItem(true);
            else d->AddProperty(item.Value);
        }
        list.emplace_back(d.get());
    };
    add(3, c + "Name", qtString, {Cls(c), Prp("name")});
    add(3, c + "Created", qtDateTime, {Cls(c), Prp("Created")});
    add(3, c + "LastModified", qtDateTime, {Cls(c), Prp("LastModified")});
    add(3, c + "Owner", qtString, {Cls(c), Prp("OwnerUID")});
    add(3, c + "InstrumentId", qtString, {Cls(c), Nm("run"), Prp("InstrumentID")});
    // Follows the Samples object and its list to the family's sample class, and indexes the names
    // found there.
    add(4, s + "SampleName", qtString, {Cls(c), Nm("Samples"), Lst("emlist"), Cls(s), Prp("name")});
}

// ---- TTemplateQueryTool

void TTemplateQueryTool::GetDescriptors(std::int32_t v, TInterfaceDynArray& list, std::vector<std::string>& replaced) {
    const P tpl = Cls("Template");
    // Detection formats are nested: each item of the outer list has its own "emlist", whose items
    // carry the wavelengths. This is why the list and item steps occur twice.
    const std::vector<P> df = {Nm("DetectionFormats"), Lst("emlist"), Itm(), Lst("emlist"), Itm()};
    const std::vector<P> programs = {tpl, Nm("TplObject"), Nm("Protocol"), Nm("Programs")};
    // The three run descriptors exist in older stores under the same names. They are replaced
    // first and then added again below with version 24, so a store at version 23 gets three
    // replacements and six new descriptors.
    if (v < 24) {
        replaced.push_back("TemplateRunEmissionFilters");
        replaced.push_back("TemplateRunExcitationFilters");
        replaced.push_back("TemplateRunSampleCount");
    }
    AddDescriptor(v, 1, list, "TemplateCreated", qtDateTime, {tpl, Prp("Created")});
    AddDescriptor(v, 1, list, "TemplateOwner", qtString, {tpl, Prp("OwnerUID")});
    AddDescriptor(v, 1, list, "TemplateLastModified", qtDateTime, {tpl, Prp("LastModified")});
    AddDescriptor(v, 1, list, "TemplateName", qtString, {tpl, Prp("name")});
    AddDescriptor(v, 17, list, "TemplateSampleEditorCount", qtNumber,
                  {tpl, Nm("TplObject"), Nm("SampleInfoList"), Prp("SampleInfoCount")});
    // The last step is the list itself, not a property of its items, and "count" is passed as the
    // value attribute. The subset query compares its number with this descriptor.
    AddDescriptor(v, 22, list, "TemplateSubsetSampleCount", qtNumber,
                  {tpl, Nm("TplObject"), Lst("emlist"), Itm(), Lst("Items")}, "count");
    AddDescriptor(v, 24, list, "TemplateProgEmissionFilters", qtNumber,
                  Join(Join({tpl, Nm("TplObject")}, df), {Prp("EmissionWL")}));
    AddDescriptor(v, 24, list, "TemplateProgExcitationFilters", qtNumber,
                  Join(Join({tpl, Nm("TplObject")}, df), {Prp("ExcitationWL")}));
    // Emission, excitation and sample count are each indexed twice: the Prog descriptors read them
    // directly below TplObject, the Run descriptors below its Protocol and Programs.
    // RunTemplateQuery searches both places.
    AddDescriptor(v, 24, list, "TemplateProgSampleCount", qtNumber, {tpl, Nm("TplObject"), Prp("MaxPositionsToSeek")});
    AddDescriptor(v, 24, list, "TemplateRunEmissionFilters", qtNumber, Join(Join(programs, df), {Prp("EmissionWL")}));
    AddDescriptor(v, 24, list, "TemplateRunExcitationFilters", qtNumber, Join(Join(programs, df), {Prp("ExcitationWL")}));
    AddDescriptor(v, 24, list, "TemplateRunSampleCount", qtNumber, Join(programs, {Prp("MaxPositionsToSeek")}));
}

// Drops whatever is not of class "Template", and also entries without a proxy. It changes the
// given results in place.
void TTemplateQueryTool::RemoveMacros(IQueryResults* results) {
    if (!results) return;
    // Runs from the end, because deleting an entry moves the later ones down and a forward loop
    // would skip the next one.
    for (std::int32_t i = results->GetCount() - 1; i >= 0; --i)
        if (Intf<IPersistentProxy> proxy = results->GetItems(i); !proxy || proxy->GetObjClass() != "Template")
            results->Delete(i);
}

// Builds one condition tree for each of the two places where a template can hold its filters, and
// accepts a template that satisfies either tree.
Intf<IBaseQuery> TTemplateQueryTool::RunTemplateQuery(const std::vector<std::uint32_t>& emissionFilters,
                                                      const std::vector<std::uint32_t>& excitationFilters,
                                                      std::int32_t sampleCount) {
    // Within a tree the filters of one kind are alternatives, while the kinds must hold together.
    // Emissions 1 and 2, excitation 3 and count 32 become (1 or 2) and 3 and 32. A template thus
    // needs only one of the listed emission filters, not the whole set.
    auto tree = [&](const char* emission, const char* excitation, const char* count) {
        TQueryList emissions, excitations, parts;
        for (std::uint32_t e : emissionFilters)
            AddQueryToList(CreateSimpleQuery(emission, std::to_string(e), "eq").get(), emissions);
        for (std::uint32_t e : excitationFilters)
            AddQueryToList(CreateSimpleQuery(excitation, std::to_string(e), "eq").get(), excitations);
        AddQueryToList(CombineQueries(emissions, "or").get(), parts);
        AddQueryToList(CombineQueries(excitations, "or").get(), parts);
        AddQueryToList(CreateSimpleQuery(count, sampleCount, "eq").get(), parts);
        return CombineQueries(parts, "and");
    };
    Intf<IBaseQuery> prog = tree("TemplateProgEmissionFilters", "TemplateProgExcitationFilters", "TemplateProgSampleCount");
    Intf<IBaseQuery> run = tree("TemplateRunEmissionFilters", "TemplateRunExcitationFilters", "TemplateRunSampleCount");
    // Joining the finished trees keeps the places apart: an emission filter from one and a sample
    // count from the other do not add up to a match.
    return CreateQueryNode(prog.get(), run.get(), "or");
}

Intf<IQueryResults> TTemplateQueryTool::ExecuteRunTemplateQuery(const std::vector<std::uint32_t>& emissionFilters,
                                                                const std::vector<std::uint32_t>& excitationFilters,
                                                                std::int32_t sampleCount) {
    AssertPersistenceMgr();
    // Runs with checkRights true, while the sample editor and subset queries below pass false.
    Intf<IQueryResults> results = Run(RunTemplateQuery(emissionFilters, excitationFilters, sampleCount).get(), true);
    RemoveMacros(results.get());
    return results;
}

Intf<IQueryResults> TTemplateQueryTool::ExecuteSampleEditorTemplateQuery(std::int32_t count) {
    AssertPersistenceMgr();
    Intf<IQueryResults> results = Run(CreateSimpleQuery("TemplateSampleEditorCount", count, "eq").get(), false);
    RemoveMacros(results.get());
    return results;
}

// Works in two stages. The index finds templates in which some list has the wanted number of
// items; each hit is then loaded and its default subset measured, since the index cannot tell
// which list matched. The cost grows with the number of hits.
Intf<IQueryResults> TTemplateQueryTool::ExecuteSubsetTemplateQuery(std::int32_t count) {
    AssertPersistenceMgr();
    Intf<IQueryResults> results = Run(CreateSimpleQuery("TemplateSubsetSampleCount", count, "eq").get(), false);
    RemoveMacros(results.get());
    if (!results) return results;
    for (std::int32_t i = results->GetCount() - 1; i >= 0; --i) {
        bool keep = false;
        try {
            // The object must be a template and have a TplObject, or it is dropped.
            Intf<IInterface> loaded = GetPersistenceMgr()->LoadObject(results->GetItems(i)->GetObjectId());
            Intf<IEMRoot> tpl = Rtl::Supports<IEMTemplate>(loaded) ? Rtl::Supports<IEMRoot>(loaded) : nullptr;
            Intf<IEMRoot> object = tpl ? tpl->EvaluatePath("TplObject") : nullptr;
            const auto& size = impExpModelQuery::DefaultSubsetSize();
            // Without an installed size function nothing can be confirmed, so no template is kept.
            // Only an EEMException counts as a mismatch; other exceptions reach the caller and end
            // the query.
            keep = object && size && size(object.get()) == count;
        } catch (const EEMException&) {
            keep = false; // no template object of that form
        }
        if (!keep) results->Delete(i);
    }
    return results;
}

Intf<IQueryResults> TTemplateQueryTool::ExecuteTemplateNameQuery(const std::string& name) {
    AssertPersistenceMgr();
    return Run(CreateSimpleQuery("TemplateName", name, true).get(), false);
}

// Holds the function that measures a default subset, and returns it by reference so that other
// code can install one. As a static inside the function it is created on first use, so start-up
// code in another file can set it whatever the order of initialisation.
impExpModelQuery::TDefaultSubsetSize& impExpModelQuery::DefaultSubsetSize() {
    static TDefaultSubsetSize size;
    return size;
}

namespace {
const Rtl::TClassRegistrar RegisterCC(TCCQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterKit(TExpKitQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterSecurity(TSecurityQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterInstrument(TInstrumentQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterTemplate(TTemplateQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterExperiment(TExperimentQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterQueryQuery(TQueryQueryTool::StaticClass());
// The category matters: FamilyTools and UserObjectCount find tools by asking the schema for this
// category, so a tool entered under another one would not take part in them.
const TModelClassIdsRegistrar QueryToolClassIds({
    {"CCQuery", "CC Query", intQuery::QueryToolCategory, &TCCQueryTool::StaticClass()},
    {"ExpKitQuery", "ExpKitQuery", intQuery::QueryToolCategory, &TExpKitQueryTool::StaticClass()},
    {"SecurityQueryTool", "User Query Tool", intQuery::QueryToolCategory, &TSecurityQueryTool::StaticClass()},
    {"InstrumentQueryTool", "Instrument Query Tool", intQuery::QueryToolCategory, &TInstrumentQueryTool::StaticClass()},
    {"TemplateQueryTool", "Template Query Tool", intQuery::QueryToolCategory, &TTemplateQueryTool::StaticClass()},
    {"ExperimentQueryTool", "Experiment Query Tool", intQuery::QueryToolCategory, &TExperimentQueryTool::StaticClass()},
});
} // namespace

} // namespace BaseModel
