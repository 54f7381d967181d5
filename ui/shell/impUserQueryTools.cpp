#include "ui/shell/impUserQueryTools.h"

#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"

namespace BaseViews {

using BaseStore::IBaseQuery;
using BaseStore::TQueryList;
using Rtl::Intf;

namespace uUserQueryTools {
TInstrumentIdReader& InstrumentIdReader() {
    static TInstrumentIdReader reader;
    return reader;
}
} // namespace uUserQueryTools

namespace {
Intf<BaseRuntime::IObjectClassList> QueryTools() {
    return BaseRuntime::Schema()->GetObjectClassList(BaseStore::intQuery::QueryToolCategory);
}

// Every query tool of the schema that answers I, each made through the schema and given the manager.
template <class I>
std::vector<Intf<I>> ToolsAnswering(BaseStore::IPersistenceMgr* mgr) {
    std::vector<Intf<I>> tools;
    Intf<BaseRuntime::IObjectClassList> classes = QueryTools();
    for (std::int32_t i = 0; classes && i < classes->GetCount(); ++i) {
        Intf<BaseRuntime::IObjectClass> entry = classes->GetObjectClassItems(i);
        Rtl::TClass native = entry->GetNativeClass();
        if (!native || !native->Supports(I::IID)) continue;
        Intf<Rtl::IInterface> created = BaseRuntime::Schema()->CreateObject(entry.get(), nullptr, "");
        if (auto tool = Rtl::Supports<BaseStore::IQueryTool>(created)) tool->Initialize(mgr);
        if (auto answer = Rtl::Supports<I>(created)) tools.push_back(answer);
    }
    return tools;
}
} // namespace

// ---- TUserQueryTool

std::vector<std::string> TUserQueryTool::GetObjectClasses() {
    if (!FClassesMade) {
        FClassesMade = true;
        SetupObjectClasses(FObjectClasses);
    }
    return FObjectClasses;
}

Intf<IBaseQuery> TUserQueryTool::CreateDateAfterQuery(double date, TQueryDateType dateType) {
    const std::string tag = dateType == qdCreation ? GetCreatedDescriptor() : GetLastModifiedDescriptor();
    return CreateDateQuery(tag, date, "ge");
}

Intf<IBaseQuery> TUserQueryTool::CreateDateBetweenQuery(double firstDate, double secondDate, TQueryDateType dateType) {
    const std::string tag = dateType == qdCreation ? GetCreatedDescriptor() : GetLastModifiedDescriptor();
    TQueryList list;
    AddQueryToList(CreateDateQuery(tag, firstDate, "ge").get(), list);
    // The whole second day counts: up to the start of the day after it.
    AddQueryToList(CreateDateQuery(tag, secondDate + 1, "le").get(), list);
    return BaseStore::TQueryTool::CombineQueries(list, "and");
}

Intf<IBaseQuery> TUserQueryTool::GetStandardQuery(const std::string& name, const std::string& owner, double date,
                                                  TQueryDateType dateType) {
    TQueryList list;
    AddQueryToList(CreateSimpleQuery(GetNameDescriptor(), name, true).get(), list);
    AddQueryToList(CreateSimpleQuery(GetOwnerDescriptor(), owner, true).get(), list);
    AddQueryToList(CreateDateAfterQuery(date, dateType).get(), list);
    return BaseStore::TQueryTool::CombineQueries(list, "and");
}

Intf<IBaseQuery> TUserQueryTool::GetStandardQuery(const std::string& name, const std::string& owner, double firstDate,
                                                  double secondDate, TQueryDateType dateType) {
    TQueryList list;
    AddQueryToList(CreateSimpleQuery(GetNameDescriptor(), name, true).get(), list);
    AddQueryToList(CreateSimpleQuery(GetOwnerDescriptor(), owner, true).get(), list);
    AddQueryToList(CreateDateBetweenQuery(firstDate, secondDate, dateType).get(), list);
    return BaseStore::TQueryTool::CombineQueries(list, "and");
}

void TUserQueryTool::GetInstrumentList(std::vector<std::string>& list) {
    list.clear();
    list.push_back("Any");
    AssertPersistenceMgr();
    auto tool = Rtl::Supports<BaseModel::IInstrumentQueryTool>(GetPersistenceMgr()->GetQueryTool("InstrumentQueryTool"));
    if (!tool) return;
    Intf<BaseStore::IQueryResults> results = tool->ExecuteInstrumentNameQuery("*");
    for (std::int32_t i = 0; results && i < results->GetCount(); ++i) list.push_back(results->GetItems(i)->GetName());
}

std::string TUserQueryTool::InstrumentIDFromName(const std::string& name) {
    AssertPersistenceMgr();
    if (name == "Any") return {};
    const auto& reader = uUserQueryTools::InstrumentIdReader();
    for (const auto& tool : ToolsAnswering<BaseModel::IExpModelInstrumentQueryTool>(GetPersistenceMgr().get())) {
        Intf<BaseStore::IQueryResults> results = tool->ExecuteInstrumentNameQuery(name);
        // A name that several instruments share names none of them.
        if (!results || results->GetCount() != 1) continue;
        Intf<Rtl::IInterface> instrument = GetPersistenceMgr()->LoadObject(results->GetItems(0)->GetObjectId());
        if (instrument && reader) return reader(instrument.get());
    }
    return {};
}

// ---- TCCUserQueryTool

Intf<IBaseQuery> TCCUserQueryTool::GetInstrumentNameQuery(const std::string& instrumentName) {
    return CreateSimpleQuery("ColorCompInstrId", InstrumentIDFromName(instrumentName), true);
}

// ---- TTemplateQueryTool

Intf<IBaseQuery> TTemplateQueryTool::WithoutKits(IBaseQuery* templates,
                                                 const std::function<Intf<IBaseQuery>(IUserQueryTool*)>& kits) {
    if (!templates) return {};
    AssertPersistenceMgr();
    auto kitTool = Rtl::Supports<IUserQueryTool>(GetPersistenceMgr()->GetQueryTool("KitUserQueryTool"));
    Intf<IBaseQuery> kitQuery = kitTool ? kits(kitTool.get()) : nullptr;
    // Without a kit condition there is nothing to take away.
    if (!kitQuery) return Intf<IBaseQuery>(templates);
    return CreateQueryNode(templates, kitQuery.get(), "diff");
}

Intf<IBaseQuery> TTemplateQueryTool::GetStandardQuery(const std::string& name, const std::string& owner, double date,
                                                      TQueryDateType dateType) {
    Intf<IBaseQuery> templates = TUserQueryTool::GetStandardQuery(name, owner, date, dateType);
    return WithoutKits(templates.get(),
                       [&](IUserQueryTool* kit) { return kit->GetStandardQuery(name, owner, date, dateType); });
}

Intf<IBaseQuery> TTemplateQueryTool::GetStandardQuery(const std::string& name, const std::string& owner,
                                                      double firstDate, double secondDate, TQueryDateType dateType) {
    Intf<IBaseQuery> templates = TUserQueryTool::GetStandardQuery(name, owner, firstDate, secondDate, dateType);
    return WithoutKits(templates.get(), [&](IUserQueryTool* kit) {
        return kit->GetStandardQuery(name, owner, firstDate, secondDate, dateType);
    });
}

// ---- TExperimentUserQueryTool

std::string TExperimentUserQueryTool::GetCreatedDescriptor() {
    return FCurrent ? FCurrent->GetCreatedDescriptor() : std::string();
}
std::string TExperimentUserQueryTool::GetLastModifiedDescriptor() {
    return FCurrent ? FCurrent->GetLastModifiedDescriptor() : std::string();
}
std::string TExperimentUserQueryTool::GetNameDescriptor() {
    return FCurrent ? FCurrent->GetNameDescriptor() : std::string();
}
std::string TExperimentUserQueryTool::GetOwnerDescriptor() {
    return FCurrent ? FCurrent->GetOwnerDescriptor() : std::string();
}

std::vector<Intf<BaseModel::IExpModelExperimentQueryTool>> TExperimentUserQueryTool::ExperimentTools() {
    return ToolsAnswering<BaseModel::IExpModelExperimentQueryTool>(GetPersistenceMgr().get());
}

Intf<IBaseQuery> TExperimentUserQueryTool::OverTools(const std::function<Intf<IBaseQuery>()>& each) {
    TQueryList list;
    for (const auto& tool : ExperimentTools()) {
        FCurrent = tool;
        try {
            AddQueryToList(each().get(), list);
        } catch (...) {
            FCurrent = nullptr;
            throw;
        }
    }
    FCurrent = nullptr;
    return BaseStore::TQueryTool::CombineQueries(list, "or");
}

Intf<IBaseQuery> TExperimentUserQueryTool::GetStandardQuery(const std::string& name, const std::string& owner,
                                                            double date, TQueryDateType dateType) {
    return OverTools([&] { return TUserQueryTool::GetStandardQuery(name, owner, date, dateType); });
}

Intf<IBaseQuery> TExperimentUserQueryTool::GetStandardQuery(const std::string& name, const std::string& owner,
                                                            double firstDate, double secondDate,
                                                            TQueryDateType dateType) {
    return OverTools([&] { return TUserQueryTool::GetStandardQuery(name, owner, firstDate, secondDate, dateType); });
}

Intf<IBaseQuery> TExperimentUserQueryTool::GetExperimentQuery(const std::string& sampleName,
                                                              const std::string& instrumentName,
                                                              const std::string& colorCompName,
                                                              const std::string& standardName,
                                                              const std::string& macroName) {
    const std::string instrumentId = InstrumentIDFromName(instrumentName);
    Intf<IBaseQuery> perTool = OverTools([&] {
        Intf<IBaseQuery> sample = CreateQueryNode(CreateSimpleQuery(FCurrent->GetSampleDescriptor(), sampleName, true).get(),
                                                  CreateSimpleQuery("ExpSampleName", sampleName, true).get(), "or");
        TQueryList pair;
        AddQueryToList(sample.get(), pair);
        AddQueryToList(CreateSimpleQuery(FCurrent->GetInstrumentDescriptor(), instrumentId, true).get(), pair);
        return BaseStore::TQueryTool::CombineQueries(pair, "and");
    });
    TQueryList list;
    AddQueryToList(perTool.get(), list);
    AddQueryToList(CreateSimpleQuery("ExpColorCompName", colorCompName, true).get(), list);
    AddQueryToList(CreateSimpleQuery("ExpMacroName", macroName, true).get(), list);
    if (standardName != "*") {
        TQueryList standards;
        for (const auto& tool : ToolsAnswering<IStdNameUserQueryTool>(GetPersistenceMgr().get()))
            AddQueryToList(tool->GetStandardNameQuery(standardName).get(), standards);
        AddQueryToList(BaseStore::TQueryTool::CombineQueries(standards, "or").get(), list);
    }
    return BaseStore::TQueryTool::CombineQueries(list, "and");
}

namespace {
const Rtl::TClassRegistrar RegisterCC(TCCUserQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterTemplate(TTemplateQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterKit(TKitUserQueryTool::StaticClass());
const Rtl::TClassRegistrar RegisterExperiment(TExperimentUserQueryTool::StaticClass());
const BaseModel::TModelClassIdsRegistrar UserQueryToolClassIds({
    {"CCUserQueryTool", "CC Query Tool", uUserQueryTools::UserQueryToolCategory, &TCCUserQueryTool::StaticClass()},
    {"TemplateUserQueryTool", "Template Query", uUserQueryTools::UserQueryToolCategory,
     &TTemplateQueryTool::StaticClass()},
    {"KitUserQueryTool", "Kit User Query", uUserQueryTools::UserQueryToolCategory, &TKitUserQueryTool::StaticClass()},
    {"ExperimentUserqueryTool", "Exp User Query", uUserQueryTools::UserQueryToolCategory,
     &TExperimentUserQueryTool::StaticClass()},
});
} // namespace

} // namespace BaseViews
