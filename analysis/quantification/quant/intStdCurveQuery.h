#pragma once
// The query of stored standard curves: the older data objects and the current curves made on the given channels
// with or without colour compensation, by method and either a concentration range or a target name.

#include "model/intChannel.h"
#include "persistence/intZDDatabase.h"

#include <string>

namespace QuantModel {

struct IStdCurveQueryTool : Rtl::IInterface {
    TN_INTERFACE(IStdCurveQueryTool, "{C83F14A9-62DB-4E07-9A35-B8E1D6F02C71}");
    // Every condition value (wave lengths, concentrations, method, target name) is a query value, never query
    // text. Results of another object class than the two curve classes are dropped.
    virtual Rtl::Intf<BaseStore::IQueryResults> ExecuteStdCurveQuery(bool usedCC, BaseModel::IChannel* numerator,
                                                                     BaseModel::IChannel* denominator,
                                                                     bool linearOnly, double minConc, double maxConc,
                                                                     bool checkAccess) = 0;
    virtual Rtl::Intf<BaseStore::IQueryResults> ExecuteStdCurveQuery(bool usedCC, BaseModel::IChannel* numerator,
                                                                     BaseModel::IChannel* denominator,
                                                                     bool linearOnly, const std::string& targetName,
                                                                     bool checkAccess) = 0;
};

} // namespace QuantModel
