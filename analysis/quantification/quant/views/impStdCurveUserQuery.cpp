// The stored standard curves' search.

#include "analysis/quantification/quant/views/impStdCurveUserQuery.h"

#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"

namespace QuantViews {

using BaseStore::IBaseQuery;
using BaseViews::IUserQueryTool;
using BaseViews::TQueryDateType;
using Rtl::Intf;

namespace {
// The tags of the older data objects (mode 0) and of the current curves (mode 1).
const char* const Descriptors[2][4] = {
    {"Std. CurveName", "Std. CurveOwner", "Std. CurveCreated", "Std. CurveLastModified"},
    {"StdCurveNewName", "StdCurveNewOwner", "StdCurveNewCreated", "StdCurveNewLastModified"},
};

// Picks one tag from the table. Any mode but 0 and 1 gives an empty string instead of reading past
// the table's two rows; the second index is not checked, so callers must keep it within 0 to 3.
std::string Descriptor(int mode, int which) { return mode == 0 || mode == 1 ? Descriptors[mode][which] : std::string(); }
} // namespace

// The four getters read DescriptorMode at the moment of the call, so one and the same
// query-building code works with either set of tags. In mode 1, for example, the name's tag is
// "StdCurveNewName".
std::string TStdCurveUserQueryTool::GetNameDescriptor() { return Descriptor(DescriptorMode, 0); }
std::string TStdCurveUserQueryTool::GetOwnerDescriptor() { return Descriptor(DescriptorMode, 1); }
std::string TStdCurveUserQueryTool::GetCreatedDescriptor() { return Descriptor(DescriptorMode, 2); }
std::string TStdCurveUserQueryTool::GetLastModifiedDescriptor() { return Descriptor(DescriptorMode, 3); }

// Both class names are appended after the base's own, so whatever the base put into the list
// stays.
void TStdCurveUserQueryTool::SetupObjectClasses(std::vector<std::string>& classes) {
    TUserQueryTool::SetupObjectClasses(classes);
    classes.push_back("StdCurve");
    classes.push_back("StandardCurveDataObject");
}

// Runs the same builder once per tag set and once on the experiments' tool, then joins the parts.
// The mode is a member that the getters read, so each query must be built before the mode changes.
// It is left at 1 on return.
Intf<IBaseQuery> TStdCurveUserQueryTool::BothModes(const std::function<Intf<IBaseQuery>(IUserQueryTool*)>& query) {
    DescriptorMode = 0;
    Intf<IBaseQuery> older = query(this);
    DescriptorMode = 1;
    Intf<IBaseQuery> current = query(this);
    // Looked up on first use and then kept. When the look-up gives nothing, the member stays empty
    // and the next call tries again.
    if (!FExperimentTool) {
        AssertPersistenceMgr();
        FExperimentTool = Rtl::Supports<IUserQueryTool>(GetPersistenceMgr()->GetQueryTool("ExperimentUserqueryTool"));
    }
    Intf<IBaseQuery> experiments = FExperimentTool ? query(FExperimentTool.get()) : nullptr;
    // The order of the operands matters: current curves less the experiments' hits. Without an
    // experiments' query the current one goes in whole.
    if (current && experiments) current = CreateQueryNode(current.get(), experiments.get(), "diff");
    BaseStore::TQueryList list;
    AddQueryToList(older.get(), list);
    AddQueryToList(current.get(), list);
    return BaseStore::TQueryTool::CombineQueries(list, "or");
}

Intf<IBaseQuery> TStdCurveUserQueryTool::GetStandardQuery(const std::string& name, const std::string& owner,
                                                          double date, TQueryDateType dateType) {
    // For this tool the base's version is named explicitly: a plain virtual call would land in
    // this override again and recurse without end. The experiments' tool is another object and is
    // called virtually.
    return BothModes([&](IUserQueryTool* tool) {
        return tool == this ? TUserQueryTool::GetStandardQuery(name, owner, date, dateType)
                            : tool->GetStandardQuery(name, owner, date, dateType);
    });
}

Intf<IBaseQuery> TStdCurveUserQueryTool::GetStandardQuery(const std::string& name, const std::string& owner,
                                                          double firstDate, double secondDate,
                                                          TQueryDateType dateType) {
    // The lambda can capture by reference because BothModes calls it only before returning.
    return BothModes([&](IUserQueryTool* tool) {
        return tool == this ? TUserQueryTool::GetStandardQuery(name, owner, firstDate, secondDate, dateType)
                            : tool->GetStandardQuery(name, owner, firstDate, secondDate, dateType);
    });
}

Intf<IBaseQuery> TStdCurveUserQueryTool::GetInstrumentNameQuery(const std::string& instrumentName) {
    // The identifier is a query value: "like" when it holds wildcards, "eq" otherwise, nothing when empty.
    const std::string id = InstrumentIDFromName(instrumentName);
    // The tags are spelled out here, so this search does not depend on DescriptorMode and needs no
    // second pass.
    BaseStore::TQueryList list;
    AddQueryToList(CreateSimpleQuery("StdCurveNewInstrumentId", id, true).get(), list);
    AddQueryToList(CreateSimpleQuery("Std. CurveInstrumentId", id, true).get(), list);
    return BaseStore::TQueryTool::CombineQueries(list, "or");
}

namespace {
// A static object, so the class is registered as a side effect of its initialisation.
const Rtl::TClassRegistrar RegisterStdCurveUserQueryToolClass(TStdCurveUserQueryTool::StaticClass());
// Registered while the package is loaded, and again whenever the schema registry is filled anew.
const BaseModel::TModelClassIdsRegistrar StdCurveUserQueryToolClassId({
    {StdCurveUserQueryClass, "StdCurveUserQuery", BaseViews::uUserQueryTools::UserQueryToolCategory,
     &TStdCurveUserQueryTool::StaticClass()},
});
} // namespace

} // namespace QuantViews
