#pragma once
// The navigator's search for stored standard curves: by name, owner and dates over both the current curves and the
// older data objects (the latter less what the experiments' tool also finds), and by the instrument they came from.

#include "ui/shell/impUserQueryTools.h"

#include <string>

namespace QuantViews {

inline constexpr const char* StdCurveUserQueryClass = "StdCurveQueryQuery";

struct IStdCurveUserQueryTool : virtual BaseViews::IUserQueryTool {
    TN_INTERFACE(IStdCurveUserQueryTool, "{4E7B9A12-3C58-4D61-B0F2-8A9C6E1D5B37}");
    // Curves made on the named instrument; none for an empty name, for "Any" and for an unknown instrument.
    virtual Rtl::Intf<BaseStore::IBaseQuery> GetInstrumentNameQuery(const std::string& instrumentName) = 0;
};

class TStdCurveUserQueryTool : public BaseViews::TUserQueryTool, public IStdCurveUserQueryTool {
    TN_CLASS(TStdCurveUserQueryTool, BaseViews::TUserQueryTool, IStdCurveUserQueryTool)
    TN_FORWARD_IINTERFACE(BaseViews::TUserQueryTool)
public:
    // 0: the older data objects' tags, 1: the current curves'; any other mode has none.
    int DescriptorMode = 0;
    std::string GetCreatedDescriptor() override;
    std::string GetLastModifiedDescriptor() override;
    std::string GetNameDescriptor() override;
    std::string GetOwnerDescriptor() override;
    std::string GetObjectDescription() override { return "Std. Curve"; }
    void SetupObjectClasses(std::vector<std::string>& classes) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner, double date,
                                                      BaseViews::TQueryDateType dateType) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetStandardQuery(const std::string& name, const std::string& owner,
                                                      double firstDate, double secondDate,
                                                      BaseViews::TQueryDateType dateType) override;
    Rtl::Intf<BaseStore::IBaseQuery> GetInstrumentNameQuery(const std::string& instrumentName) override;

private:
    // Older "or" (current "diff" experiments), the parts made by the call in each mode.
    Rtl::Intf<BaseStore::IBaseQuery> BothModes(
        const std::function<Rtl::Intf<BaseStore::IBaseQuery>(BaseViews::IUserQueryTool* tool)>& query);
    Rtl::Intf<BaseViews::IUserQueryTool> FExperimentTool;
};

} // namespace QuantViews
