#pragma once
// The genotype-standard query tool ("GenoQueryTool", version 4): the descriptors that make stored genotype
// standards searchable by name, owner, channels and colour compensation, and the query that finds the standards
// an analysis may use.

#include "analysis/melting/meltgeno/intMeltGenoQuery.h"
#include "model/impExpModelQuery.h"

namespace MeltGenoModel {

class TGenotypeStdQueryTool : public BaseModel::TNameOwnerQueryTool, public IGenotypeStdQueryTool {
    TN_CLASS(TGenotypeStdQueryTool, BaseModel::TNameOwnerQueryTool, IGenotypeStdQueryTool)
    TN_FORWARD_IINTERFACE(BaseModel::TNameOwnerQueryTool)
public:
    std::int32_t GetVersion() override { return 4; }
    void GetDescriptors(std::int32_t fromVersion, BaseStore::TInterfaceDynArray& list,
                        std::vector<std::string>& names) override;
    void GetNameDescriptors(std::vector<std::string>& list) override { list.push_back("GenoName"); }
    void GetOwnerDescriptors(std::vector<std::string>& list) override { list.push_back("GenoOwner"); }
    Rtl::Intf<BaseStore::IQueryResults> ExecuteGenoStdQuery(bool useCC, BaseModel::IChannel* numerator,
                                                            BaseModel::IChannel* denominator) override;
    // The "or" of the standards' own values and those of their external record.
    Rtl::Intf<BaseStore::IBaseQuery> GenoStdQuery(bool useCC, BaseModel::IChannel* numerator,
                                                  BaseModel::IChannel* denominator);
};

} // namespace MeltGenoModel
