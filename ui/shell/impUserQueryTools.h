#pragma once
// The query tools behind the search dialogs: colour compensations, templates that are not kits, experiment kits
// and experiments by name, owner, dates, instrument and sample. They know the metadata tags of one kind of stored
// object and combine simple queries into trees; every name, owner and date stays a value of a query term.

#include "model/intExpModelQuery.h"
#include "persistence/impQuery.h"

#include <functional>
#include <string>
#include <vector>

namespace BaseViews {

enum TQueryDateType { qdCreation, qdModification };

struct IUserQueryTool : Rtl::IInterface {
    TN_INTERFACE(IUserQueryTool, "{8B4D2F60-3E7C-41A9-D5F4-9CB2A3E60501}");
    virtual std::vector<std::string> GetObjectClasses() = 0;
    virtual std::string GetObjectDescription() = 0;
    virtual Rtl::Intf<BaseStore::IBaseQuery> CombineQueries(const BaseStore::TQueryList& list, const std::string& op) = 0;
    virtual Rtl::Intf<BaseStore::IBaseQuery> CreateQueryNode(BaseStore::IBaseQuery* left, BaseStore::IBaseQuery* right,
                                                             const std::string& op) = 0;
    // Cleared, "Any" first, then every instrument's name in result order.
    virtual void GetInstrumentList(std::vector<std::string>& list) = 0;
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner,
                                                              double date, TQueryDateType dateType) = 0;
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner,
                                                              double firstDate, double secondDate,
                                                              TQueryDateType dateType) = 0;
};

struct ICCUserQueryTool : virtual IUserQueryTool {
    TN_INTERFACE(ICCUserQueryTool, "{8B4D2F60-3E7C-41A9-D5F4-9CB2A3E60502}");
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetInstrumentNameQuery(const std::string& instrumentName) = 0;
};

struct IExperimentUserQueryTool : virtual IUserQueryTool {
    TN_INTERFACE(IExperimentUserQueryTool, "{8B4D2F60-3E7C-41A9-D5F4-9CB2A3E60503}");
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetExperimentQuery(const std::string& sampleName,
                                                                const std::string& instrumentName,
                                                                const std::string& colorCompName,
                                                                const std::string& standardName,
                                                                const std::string& macroName) = 0;
};

// Implemented by the quantification packages.
struct IStdNameUserQueryTool : Rtl::IInterface {
    TN_INTERFACE(IStdNameUserQueryTool, "{8B4D2F60-3E7C-41A9-D5F4-9CB2A3E60504}");
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetStandardNameQuery(const std::string& standardName) = 0;
};

// Declared for the options panes of query dialogs; nothing here implements or calls it.
struct IQueryOptionsPane : Rtl::IInterface {
    TN_INTERFACE(IQueryOptionsPane, "{8B4D2F60-3E7C-41A9-D5F4-9CB2A3E60505}");
};

namespace uUserQueryTools {
inline constexpr const char* UserQueryToolCategory = "UserQueryTool";
// Reads the identifier of a stored instrument object. The instrument model lies beside this package, so the
// application (or a test) that links both installs it; without one no instrument identifier is found.
using TInstrumentIdReader = std::function<std::string(Rtl::IInterface* instrument)>;
TInstrumentIdReader& InstrumentIdReader();
} // namespace uUserQueryTools

class TUserQueryTool : public BaseStore::TQueryTool, public virtual IUserQueryTool {
    TN_CLASS(TUserQueryTool, BaseStore::TQueryTool, IUserQueryTool)
    TN_FORWARD_IINTERFACE(BaseStore::TQueryTool)
public:
    virtual std::string GetCreatedDescriptor() = 0;
    virtual std::string GetLastModifiedDescriptor() = 0;
    virtual std::string GetNameDescriptor() = 0;
    std::string GetObjectDescription() override = 0;
    virtual std::string GetOwnerDescriptor() = 0;
    virtual void SetupObjectClasses(std::vector<std::string>& strings) {}

    std::vector<std::string> GetObjectClasses() override;
    Rtl::Intf<BaseStore::IBaseQuery> CombineQueries(const BaseStore::TQueryList& list, const std::string& op) override {
        return BaseStore::TQueryTool::CombineQueries(list, op);
    }
    Rtl::Intf<BaseStore::IBaseQuery> CreateQueryNode(BaseStore::IBaseQuery* left, BaseStore::IBaseQuery* right,
                                                     const std::string& op) override {
        return BaseStore::TQueryTool::CreateQueryNode(left, right, op);
    }
    void GetInstrumentList(std::vector<std::string>& list) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner, double date,
                                                      TQueryDateType dateType) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner,
                                                      double firstDate, double secondDate,
                                                      TQueryDateType dateType) override;
    // "" for "Any", for no match and for a name that more than one instrument has.
    std::string InstrumentIDFromName(const std::string& name);

protected:
    Rtl::Intf<BaseStore::IBaseQuery> CreateDateAfterQuery(double date, TQueryDateType dateType);
    Rtl::Intf<BaseStore::IBaseQuery> CreateDateBetweenQuery(double firstDate, double secondDate,
                                                            TQueryDateType dateType);

private:
    bool FClassesMade = false;
    std::vector<std::string> FObjectClasses;
};

class TCCUserQueryTool : public TUserQueryTool, public ICCUserQueryTool {
    TN_CLASS(TCCUserQueryTool, TUserQueryTool, ICCUserQueryTool)
    TN_FORWARD_IINTERFACE(TUserQueryTool)
public:
    std::string GetCreatedDescriptor() override { return "ColorCompCreated"; }
    std::string GetLastModifiedDescriptor() override { return "ColorCompLastModified"; }
    std::string GetNameDescriptor() override { return "ColorCompName"; }
    std::string GetObjectDescription() override { return "ColorComp"; }
    std::string GetOwnerDescriptor() override { return "ColorCompOwner"; }
    Rtl::Intf<BaseStore::IBaseQuery> GetInstrumentNameQuery(const std::string& instrumentName) override;
};

class TTemplateQueryTool : public TUserQueryTool {
    TN_CLASS(TTemplateQueryTool, TUserQueryTool)
public:
    std::string GetCreatedDescriptor() override { return "TemplateCreated"; }
    std::string GetLastModifiedDescriptor() override { return "TemplateLastModified"; }
    std::string GetNameDescriptor() override { return "TemplateName"; }
    std::string GetObjectDescription() override { return "Template"; }
    std::string GetOwnerDescriptor() override { return "TemplateOwner"; }
    // Templates that are not kits: the template query "diff" the kit tool's query.
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner, double date,
                                                      TQueryDateType dateType) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner,
                                                      double firstDate, double secondDate,
                                                      TQueryDateType dateType) override;

private:
    Rtl::Intf<BaseStore::IBaseQuery> WithoutKits(BaseStore::IBaseQuery* templates,
                                                 const std::function<Rtl::Intf<BaseStore::IBaseQuery>(IUserQueryTool*)>& kits);
};

class TKitUserQueryTool : public TUserQueryTool {
    TN_CLASS(TKitUserQueryTool, TUserQueryTool)
public:
    std::string GetCreatedDescriptor() override { return "ExperimentKitCreated"; }
    std::string GetLastModifiedDescriptor() override { return "ExperimentKitLastModified"; }
    std::string GetNameDescriptor() override { return "ExperimentKitName"; }
    std::string GetObjectDescription() override { return "Macro"; }
    std::string GetOwnerDescriptor() override { return "ExperimentKitOwner"; }
};

class TExperimentUserQueryTool : public TUserQueryTool, public IExperimentUserQueryTool {
    TN_CLASS(TExperimentUserQueryTool, TUserQueryTool, IExperimentUserQueryTool)
    TN_FORWARD_IINTERFACE(TUserQueryTool)
public:
    std::string GetCreatedDescriptor() override;
    std::string GetLastModifiedDescriptor() override;
    std::string GetNameDescriptor() override;
    std::string GetObjectDescription() override { return "Experiment"; }
    std::string GetOwnerDescriptor() override;
    // The "or" of the standard queries of every experiment tool of the schema; none without tools.
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner, double date,
                                                      TQueryDateType dateType) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner,
                                                      double firstDate, double secondDate,
                                                      TQueryDateType dateType) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetExperimentQuery(const std::string& sampleName, const std::string& instrumentName,
                                                        const std::string& colorCompName,
                                                        const std::string& standardName,
                                                        const std::string& macroName) override;

private:
    std::vector<Rtl::Intf<BaseModel::IExpModelExperimentQueryTool>> ExperimentTools();
    Rtl::Intf<BaseStore::IBaseQuery> OverTools(const std::function<Rtl::Intf<BaseStore::IBaseQuery>()>& each);
    Rtl::Intf<BaseModel::IExpModelExperimentQueryTool> FCurrent;
};

} // namespace BaseViews
