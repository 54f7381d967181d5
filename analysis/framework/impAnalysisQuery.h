#pragma once
// The analysis query tool (registered as "AnalysisQueryTool"): makes the analyses inside stored experiments
// searchable (times, owner, name, type) and finds the experiments of a name holding an analysis of a type.

#include "persistence/impQuery.h"
#include "persistence/intZDDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisModel {

struct IAnalysisQueryTool : Rtl::IInterface {
    TN_INTERFACE(IAnalysisQueryTool, "{931EFD1C-2F17-4BF2-B944-A68D57B8A073}");
    virtual std::string GetName() = 0;
    virtual std::int32_t GetVersion() = 0;
    virtual void GetDescriptors(std::int32_t fromVersion, BaseStore::TInterfaceDynArray& list,
                                std::vector<std::string>& namesToDrop) = 0;
    virtual void Initialize(BaseStore::IPersistenceMgr* mgr) = 0;
    // The stored experiments of the name holding an analysis of the type (or of one of its aliases), read rights
    // checked; both names are query values, never query text.
    virtual Rtl::Intf<BaseStore::IQueryResults> ExecuteExpNameAnalysisTypeQuery(const std::string& experimentName,
                                                                               const std::string& analysisTypeName) = 0;
    // The aliases of the type name first (in the order they were made), the name itself last, joined with "or".
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetAnalysisTypeQuery(const std::string& analysisTypeName) = 0;
};

class TAnalysisQueryTool : public BaseStore::TQueryTool, public IAnalysisQueryTool {
    TN_CLASS(TAnalysisQueryTool, BaseStore::TQueryTool, IAnalysisQueryTool)
    TN_FORWARD_IINTERFACE(BaseStore::TQueryTool)
public:
    std::string GetName() override { return TQueryTool::GetName(); }
    std::int32_t GetVersion() override { return 3; }
    void GetDescriptors(std::int32_t fromVersion, BaseStore::TInterfaceDynArray& list,
                        std::vector<std::string>& namesToDrop) override;
    void Initialize(BaseStore::IPersistenceMgr* mgr) override { TQueryTool::Initialize(mgr); }
    Rtl::Intf<BaseStore::IQueryResults> ExecuteExpNameAnalysisTypeQuery(const std::string& experimentName,
                                                                       const std::string& analysisTypeName) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetAnalysisTypeQuery(const std::string& analysisTypeName) override;
};

} // namespace AnalysisModel
