#pragma once
// The query tool "RQStdQueryTool": the experiment search's term for the name of the external standard curve a
// stored single-colour relative quantification uses.

#include "persistence/impQuery.h"
#include "ui/shell/impUserQueryTools.h"

#include <string>

namespace RelQuantViews {

inline constexpr const char* RQStdQueryToolName = "RQStdQueryTool";
// The descriptor of the model's query tool that tags the external curve's name.
inline constexpr const char* SingleColorExtStdCurveDescriptor = "RelQuantSingleColorExtStdCurve";

class TRQStdNameQuery : public BaseStore::TQueryTool, public BaseViews::IStdNameUserQueryTool {
    TN_CLASS(TRQStdNameQuery, BaseStore::TQueryTool, BaseViews::IStdNameUserQueryTool)
    TN_FORWARD_IINTERFACE(BaseStore::TQueryTool)
public:
    // None for an empty name and for "Any"; "like" for a name with a wildcard, else "eq"; the name stays the
    // term's value.
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardNameQuery(const std::string& standardName) override {
        return CreateSimpleQuery(SingleColorExtStdCurveDescriptor, standardName, true);
    }
};

} // namespace RelQuantViews
