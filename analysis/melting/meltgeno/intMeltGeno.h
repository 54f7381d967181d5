#pragma once
// The vocabulary of melt-curve genotyping: the grouping sensitivity, and what each genotype sample and genotype
// standard sample hands to the genotype calculator.

#include "analysis/melting/melt/intMelt.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <vector>

namespace MeltGenoModel {

// Stored as one byte, its ordinal.
enum TgtSensitivity : std::uint8_t { gsNormal = 0, gsHigh = 1 };
TN_ENUM_TYPEINFO(TgtSensitivity, "TgtSensitivity", {"gsNormal", "gsHigh"})

struct IGenotypeInputData : Rtl::IInterface {
    TN_INTERFACE(IGenotypeInputData, "{9D57D3C3-BC8C-4CB6-8D9A-1C0E8CBB8635}");
    virtual MeltModel::TMeltDetectorCall GetCall() = 0;
    virtual std::vector<double> GetDiffMeltingCurve() = 0;
    // The temperature axis of the smoothed curves.
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    virtual std::vector<double> GetHeights() = 0;
    virtual std::vector<double> GetMeltingCurve() = 0;
    virtual double GetMeltNoise() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::vector<double> GetSmoothedMeltingCurve() = 0;
    virtual std::vector<double> GetTms() = 0;
};

} // namespace MeltGenoModel
