#pragma once
// The query of stored genotype standards: those recorded on the analysis's channels with its use of colour
// compensation.

#include "model/intChannel.h"
#include "persistence/intZDDatabase.h"

namespace MeltGenoModel {

// Beside the query-tool interface of the same object.
struct IGenotypeStdQueryTool : Rtl::IInterface {
    TN_INTERFACE(IGenotypeStdQueryTool, "{7F7D05D1-6B03-46AA-A68E-69D0E9D9CB04}");
    // The standards whose own or external-record channels and colour-compensation flag equal the given ones (the
    // denominator only when given), as far as the logged-in user may read them. The wave lengths are query values.
    virtual Rtl::Intf<BaseStore::IQueryResults> ExecuteGenoStdQuery(bool useCC, BaseModel::IChannel* numerator,
                                                                    BaseModel::IChannel* denominator) = 0;
};

} // namespace MeltGenoModel
