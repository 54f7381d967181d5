/*
 * Keeps the flat-field numbers as constant tables, one Ex and one Em table per type, and copies
 * the pair that fits the constructor's type into the object. Each read, by method or by published
 * property, then goes through one bounds-checked lookup that turns the 1-based filter and
 * parameter numbers into array indexes. No method here changes the copies after construction, so a
 * caller sees the same values for the object's whole life.
 */
#include "service/checks/core/FlatFieldParameter.h"

#include "platform/rtl/Exceptions.h"

namespace CheckCore {

namespace {

using TRows = std::array<std::array<int, 6>, 6>;

// Shared by the Ex tables of both types; a change here alters Ex filter 1 in both.
constexpr std::array<int, 6> kExFilter1 = {14443196, 6072807, 68081327, -23573810, -70121921, 125333429};
// Stands at Ex filter 3 and Em filter 2 of both types.
constexpr std::array<int, 6> kNoCorrection = {0, 0, 0, 0, 0, 100000000};

// Filters 1 to 6, parameters 1 to 6.
constexpr TRows kExVktI = {{
    kExFilter1,
    {2084915, -182256, 6623818, -1640186, -8100319, 102843622},
    kNoCorrection,
    {1873402, -95311, 5988213, -1502277, -7342190, 102514306},
    {2231785, -140562, 7014492, -1811203, -8466015, 103127840},
    {1652930, -61874, 5403861, -1334458, -6620743, 101986215},
}};
constexpr TRows kEmVktI = {{
    {2584864, -22042, 6591467, -2470199, -6223974, 102061924},
    kNoCorrection,
    {2310478, -35907, 6214530, -2203916, -5897321, 101874402},
    {2097215, -28813, 5870046, -2011382, -5530279, 101690117},
    {2698340, -47129, 6875213, -2590714, -6418836, 102294580},
    {1984527, -19548, 5512398, -1877203, -5203376, 101432869},
}};
constexpr TRows kExVktII = {{
    kExFilter1,
    {1347124, -3227, 2098897, -1229905, -2472154, 101008941},
    kNoCorrection,
    {1186402, -2871, 1893215, -1092337, -2215806, 100897312},
    {1423917, -4105, 2211846, -1308442, -2603719, 101102458},
    {1078305, -2203, 1702591, -988716, -2004189, 100786530},
}};
constexpr TRows kEmVktII = {{
    {225920, 40772, -433277, 410818, 688171, 100000000},
    kNoCorrection,
    {241366, 38205, -412890, 392117, 655208, 100052317},
    {209874, 43118, -451962, 428306, 712485, 99946128},
    {263105, 36942, -398271, 377529, 630914, 100118604},
    {198433, 45207, -470315, 441892, 734026, 99894271},
}};

// The check has to come first, since operator[] of std::array does not check its index. Example:
// filter 2, parameter 6 of kExVktI reads rows[1][5], which is 102843622, a scale of 1.02843622.
int At(const TRows& rows, int filter, int param) {
    if (filter < 1 || filter > 6 || param < 1 || param > 6)
        throw Rtl::ERangeError("Range check error (filter " + std::to_string(filter) + ", parameter " +
                               std::to_string(param) + ")");
    return rows[filter - 1][param - 1];
}

} // namespace

TFlatFieldParameter::TFlatFieldParameter(TEFlatFieldType type, Rtl::TComponent* owner) : TParameterList(owner) {
    if (type == FlatFieldVKTI) {
        FEx = kExVktI;
        FEm = kEmVktI;
    } else if (type == FlatFieldVKTII) {
        FEx = kExVktII;
        FEm = kEmVktII;
    }
}

// The table is built on the first call and shared by all objects; each getter is handed the object
// to read from.
const Rtl::TPropertyTable& TFlatFieldParameter::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TFlatFieldParameter> b;
        // 2 tables times 6 filters times 6 parameters give the 72 names; ex true, filter 4 and
        // parameter 2 make "ExFlatfieldParam42".
        for (const bool ex : {true, false})
            for (int filter = 1; filter <= 6; ++filter)
                for (int param = 1; param <= 6; ++param)
                    b.ReadOnly(std::string(ex ? "Ex" : "Em") + "FlatfieldParam" + std::to_string(filter) +
                                   std::to_string(param),
                               [=](TFlatFieldParameter& f) {
                                   // ex, filter and param are captured by value, because the loops
                                   // are long over when a property is read.
                                   return ex ? f.ExFlatfieldParam(filter, param) : f.EmFlatfieldParam(filter, param);
                               });
        return b.Build();
    }();
    return table;
}

int TFlatFieldParameter::ExFlatfieldParam(int filter, int param) const { return At(FEx, filter, param); }

int TFlatFieldParameter::EmFlatfieldParam(int filter, int param) const { return At(FEm, filter, param); }

} // namespace CheckCore
