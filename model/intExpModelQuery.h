#pragma once
// The query tools of the experiment model as the rest of the system asks them: by owner and name, colour
// compensations, experiment kits, instruments, experiments and templates. (The users' tool is
// ISecurityQueryTool, intQuery.h.) The interfaces derive from the plain interface; the tool objects also answer
// IQueryTool.

#include "persistence/intDUDuvProvider.h"
#include "persistence/intQuery.h"
#include "persistence/intZDDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

using namespace BaseStore;

struct IOwnerQueryTool : Rtl::IInterface {
    TN_INTERFACE(IOwnerQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8040}");
    virtual Rtl::Intf<IQueryResults> ExecuteOwnerQuery(const std::string& ownerUID) = 0;
};

struct ICCQueryTool : Rtl::IInterface {
    TN_INTERFACE(ICCQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8041}");
    virtual Rtl::Intf<IQueryResults> ExecuteCCQuery(const std::string& instrumentID, const std::string& ccID,
                                                    std::string& error) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteCCQuery(const std::string& instrumentID, const std::string& chemistry,
                                                    double calibDate, std::string& error) = 0;
};

struct IExpKitQueryTool : Rtl::IInterface {
    TN_INTERFACE(IExpKitQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8042}");
    virtual Rtl::Intf<IQueryResults> ExecuteChemistryQuery(const std::string& chemistry, const std::string& lotNo) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteKitQuery() = 0;
};

struct IInstrumentQueryTool : Rtl::IInterface {
    TN_INTERFACE(IInstrumentQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8043}");
    virtual Rtl::Intf<IQueryResults> ExecuteInstrumentNameQuery(const std::string& name) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteInstrumentIDQuery(const std::string& id) = 0;
};

// Implemented by the instrument families' tools.
struct IExpModelInstrumentQueryTool : Rtl::IInterface {
    TN_INTERFACE(IExpModelInstrumentQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8044}");
    virtual Rtl::Intf<IQueryResults> ExecuteInstrumentNameQuery(const std::string& name) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteInstrumentIDQuery(const std::string& id) = 0;
};

struct IExperimentQueryTool : Rtl::IInterface {
    TN_INTERFACE(IExperimentQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8045}");
    // The "or" query over the families' name descriptors, not run; nil when it has no condition.
    virtual Rtl::Intf<IBaseQuery> GetNameQuery(const std::string& name) = 0;
};

struct IExpModelExperimentQueryTool : Rtl::IInterface {
    TN_INTERFACE(IExpModelExperimentQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8046}");
    virtual std::string GetCreatedDescriptor() = 0;
    virtual std::string GetInstrumentDescriptor() = 0;
    virtual std::string GetLastModifiedDescriptor() = 0;
    virtual std::string GetNameDescriptor() = 0;
    virtual std::string GetOwnerDescriptor() = 0;
    virtual std::string GetSampleDescriptor() = 0;
};

struct ITemplateQueryTool : Rtl::IInterface {
    TN_INTERFACE(ITemplateQueryTool, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8047}");
    virtual Rtl::Intf<IQueryResults> ExecuteRunTemplateQuery(const std::vector<std::uint32_t>& emissionFilters,
                                                             const std::vector<std::uint32_t>& excitationFilters,
                                                             std::int32_t sampleCount) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteSampleEditorTemplateQuery(std::int32_t count) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteSubsetTemplateQuery(std::int32_t count) = 0;
    virtual Rtl::Intf<IQueryResults> ExecuteTemplateNameQuery(const std::string& name) = 0;
};

} // namespace BaseModel
