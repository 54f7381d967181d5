#pragma once
// The query tool "QuantStdQueryTool": the experiment search's term for the name of the external standard curve
// a second-derivative analysis uses.

#include "persistence/impQuery.h"
#include "ui/shell/impUserQueryTools.h"

#include <string>

namespace AbsQuantViews {

inline constexpr const char* QuantStdQueryToolName = "QuantStdQueryTool";
// The descriptor of the quantification model's query tool that tags an analysis's external curve name.
inline constexpr const char* ExtStdCurveDescriptor = "AbsQuantExtStdCurve";

class TQuantStdNameQuery : public BaseStore::TQueryTool, public BaseViews::IStdNameUserQueryTool {
    TN_CLASS(TQuantStdNameQuery, BaseStore::TQueryTool, BaseViews::IStdNameUserQueryTool)
    TN_FORWARD_IINTERFACE(BaseStore::TQueryTool)
public:
    // None for an empty name and for "Any"; "like" for a name with a wildcard, else "eq". The name stays the
    // value of the term.
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardNameQuery(const std::string& standardName) override {
        return CreateSimpleQuery(ExtStdCurveDescriptor, standardName, true);
    }
};

} // namespace AbsQuantViews
