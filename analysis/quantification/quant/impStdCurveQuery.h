#pragma once
// The standard-curve query tool ("StdCurveQuery", version 16): the descriptors that make stored standard curves of
// both generations searchable, and the query that finds the curves usable as external curves.

#include "analysis/quantification/quant/intStdCurveQuery.h"
#include "model/impExpModelQuery.h"

namespace QuantModel {

class TStdCurveQueryTool : public BaseModel::TNameOwnerQueryTool, public IStdCurveQueryTool {
    TN_CLASS(TStdCurveQueryTool, BaseModel::TNameOwnerQueryTool, IStdCurveQueryTool)
    TN_FORWARD_IINTERFACE(BaseModel::TNameOwnerQueryTool)
public:
    std::int32_t GetVersion() override { return 16; }
    void GetDescriptors(std::int32_t fromVersion, BaseStore::TInterfaceDynArray& list,
                        std::vector<std::string>& names) override;
    void GetNameDescriptors(std::vector<std::string>& list) override;
    void GetOwnerDescriptors(std::vector<std::string>& list) override;
    Rtl::Intf<BaseStore::IQueryResults> ExecuteStdCurveQuery(bool usedCC, BaseModel::IChannel* numerator,
                                                             BaseModel::IChannel* denominator, bool linearOnly,
                                                             double minConc, double maxConc,
                                                             bool checkAccess) override;
    Rtl::Intf<BaseStore::IQueryResults> ExecuteStdCurveQuery(bool usedCC, BaseModel::IChannel* numerator,
                                                             BaseModel::IChannel* denominator, bool linearOnly,
                                                             const std::string& targetName,
                                                             bool checkAccess) override;
    // The query both forms run: the older curves' branch only without a target name.
    Rtl::Intf<BaseStore::IBaseQuery> StdCurveQuery(bool usedCC, BaseModel::IChannel* numerator,
                                                   BaseModel::IChannel* denominator, bool linearOnly, double minConc,
                                                   double maxConc, const std::string& targetName);

private:
    Rtl::Intf<BaseStore::IQueryResults> Execute(bool usedCC, BaseModel::IChannel* numerator,
                                                BaseModel::IChannel* denominator, bool linearOnly, double minConc,
                                                double maxConc, const std::string& targetName, bool checkAccess);
};

// The quantification query tool ("QuantQueryTool"): the name of the external standard curve an analysis uses.
class TQuantQueryTool : public BaseStore::TQueryTool {
    TN_CLASS(TQuantQueryTool, BaseStore::TQueryTool)
public:
    void GetDescriptors(std::int32_t fromVersion, BaseStore::TInterfaceDynArray& list,
                        std::vector<std::string>& names) override;
};

} // namespace QuantModel
