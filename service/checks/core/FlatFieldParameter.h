#pragma once
// Unit FlatFieldParameter: the default flat-field parameters of the twelve filters for the two instrument
// generations. The sixth parameter of a filter is a scale with 100000000 standing for 1: a filter whose first
// five are 0 and whose sixth is 100000000 applies no correction. The list holds no parameter entries, and its
// 72 values are read-only properties, so the results file does not keep them.

#include "service/checks/core/TestParameters.h"

#include <array>

namespace CheckCore {

enum TEFlatFieldType : std::uint8_t { FlatFieldVKTI, FlatFieldVKTII };
TN_ENUM_TYPEINFO(TEFlatFieldType, "TEFlatFieldType", {"FlatFieldVKTI", "FlatFieldVKTII"})

class TFlatFieldParameter : public TParameterList {
    TN_CLASS(TFlatFieldParameter, TParameterList)
public:
    // The defaults of that generation; another value leaves all 72 at 0.
    explicit TFlatFieldParameter(TEFlatFieldType type, Rtl::TComponent* owner = nullptr);
    // Published read-only as ExFlatfieldParam11 .. ExFlatfieldParam66 and EmFlatfieldParam11 ..
    // EmFlatfieldParam66: the first digit the filter, the second the parameter.
    static const Rtl::TPropertyTable& PublishedProperties();

    // filter and param 1 to 6; others raise ERangeError.
    int ExFlatfieldParam(int filter, int param) const;
    int EmFlatfieldParam(int filter, int param) const;

private:
    using TTable = std::array<std::array<int, 6>, 6>;
    TTable FEx{};
    TTable FEm{};
};

} // namespace CheckCore
