#pragma once
// The analysis query tool of the navigator's searches: analyses by name, owner and dates, and the stored
// experiments that hold an analysis of one type (through the persistence manager's analysis query tool).

#include "ui/shell/impUserQueryTools.h"

#include <string>

namespace AnalysisViews {

inline constexpr const char* AnlsUserQueryToolName = "AnlsUserQueryTool";

struct IAnalysisUserQueryTool : virtual BaseViews::IUserQueryTool {
    TN_INTERFACE(IAnalysisUserQueryTool, "{5D0C8E2A-7B41-4F3E-9A26-30E1C4B7D901}");
    // The query of the experiments holding an analysis of the type; nil when the store's analysis query tool
    // gives none.
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetAnalysisTypeQuery(const std::string& analysisTypeName) = 0;
};

class TAnalysisUserQueryTool : public BaseViews::TUserQueryTool, public IAnalysisUserQueryTool {
    TN_CLASS(TAnalysisUserQueryTool, BaseViews::TUserQueryTool, IAnalysisUserQueryTool)
    TN_FORWARD_IINTERFACE(BaseViews::TUserQueryTool)
public:
    std::string GetCreatedDescriptor() override { return "AnalysisCreated"; }
    std::string GetLastModifiedDescriptor() override { return "AnalysisLastModified"; }
    std::string GetNameDescriptor() override { return "AnalysisName1"; }
    std::string GetObjectDescription() override { return "Analysis"; }
    std::string GetOwnerDescriptor() override { return "AnalysisOwner"; }
    Rtl::Intf<BaseStore::IBaseQuery> GetAnalysisTypeQuery(const std::string& analysisTypeName) override;
};

// Registers the tool with the schema registry as "AnlsUserQueryTool" (category "UserQueryTool"); a second call
// registers nothing more. The package registers it when it loads and takes it away when it unloads.
void RegisterQueryTool();
void UnregisterQueryTool();
bool QueryToolRegistered();

} // namespace AnalysisViews
