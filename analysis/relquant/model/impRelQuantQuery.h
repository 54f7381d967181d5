#pragma once
// The relative quantification query tool ("RQQueryTool", version 2): makes the external standard curve named by a
// stored single-colour relative quantification analysis searchable.

#include "persistence/impQuery.h"

namespace RelQuantModel {

class TRelQuantQueryTool : public BaseStore::TQueryTool {
    TN_CLASS(TRelQuantQueryTool, BaseStore::TQueryTool)
public:
    static constexpr const char* ExtStdCurveDescriptor = "RelQuantSingleColorExtStdCurve";
    std::int32_t GetVersion() override { return 2; }
    // The one descriptor for versions up to 2; nothing for a later version. The names are left alone.
    void GetDescriptors(std::int32_t version, BaseStore::TInterfaceDynArray& list,
                        std::vector<std::string>& names) override;
};

} // namespace RelQuantModel
