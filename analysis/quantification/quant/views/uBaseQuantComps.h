#pragma once
// The sample rows of quantification analyses: the cycling columns, then the concentration text, the sample's
// status, the list's status and the status codes; the concentration column sorts by the absolute concentration.

#include "analysis/quantification/quant/views/uCyclingComps.h"

namespace QuantViews {

inline const std::array<std::string, 4> S_ABS_QUANT_FIELD_NAMES = {"ConcDisplay", "StatusDisplay", "StatusStr",
                                                                   "StatusCodes"};

// A calculated concentration as the tables show it ("0.00E-0", negative ones in brackets, nothing for 0); texts of
// a value of 1e10 or more get two leading blanks.
std::string ConcDisplayText(double concentration);

class TQuantObjectSource : public TCyclingObjectSource {
    TN_CLASS(TQuantObjectSource, TCyclingObjectSource)
public:
    using TCyclingObjectSource::TCyclingObjectSource;
    Rtl::Intf<BaseStore::IEMComparable> GetComparableForList(BaseStore::IEMList* list,
                                                             const std::string& property) override;
    // The status column's hint is its text on a quantification sample's row; other cells have none.
    void GetHintByPropertyName(Rtl::IInterface* row, const std::string& propertyName, std::string& hint);

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
};

// Rows by the absolute value of their calculated concentrations.
class TQuantComparable : public BaseViews::TExtDefaultComparable {
    TN_CLASS(TQuantComparable, BaseViews::TExtDefaultComparable)
public:
    using BaseViews::TExtDefaultComparable::TExtDefaultComparable;
    int AscendingComparison(Rtl::IInterface* a, Rtl::IInterface* b) override;
};

} // namespace QuantViews
