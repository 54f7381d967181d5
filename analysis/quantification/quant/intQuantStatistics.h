#pragma once
// The replicate statistics of a quantification analysis: per group of replicates the average and the spread of
// the crossing points and of the calculated concentrations, by mean or median.

#include "analysis/framework/intZDAnalysis.h"
#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>

namespace QuantModel {

enum TQuantStatMethod : std::uint8_t { qsMean = 0, qsMedian = 1 };
TN_ENUM_TYPEINFO(TQuantStatMethod, "TQuantStatMethod", {"qsMean", "qsMedian"})

struct IQuantStatistic : Rtl::IInterface {
    TN_INTERFACE(IQuantStatistic, "{30C8D239-599B-47EC-BF67-E959BF09429F}");
    virtual BaseRuntime::Extended GetConcAverage() = 0;
    virtual BaseRuntime::Extended GetConcDeviation() = 0;
    virtual BaseRuntime::Extended GetCPAverage() = 0;
    virtual BaseRuntime::Extended GetCPDeviation() = 0;
    // A changed method clears the figures until the next calculation.
    virtual void SetStatMethod(TQuantStatMethod value) = 0;
};

struct IQuantStatList : Rtl::IInterface {
    TN_INTERFACE(IQuantStatList, "{E27B548A-7416-442C-AC02-4777EAECC173}");
    virtual TQuantStatMethod GetStatMethod() = 0;
    // A changed method is passed to every statistic of the list.
    virtual void SetStatMethod(TQuantStatMethod value) = 0;
};

} // namespace QuantModel
