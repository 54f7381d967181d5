#pragma once
// Flat-field correction: each filter's six parameters describe the camera's fall-off over the plate as a
// quadratic surface; one factor per well and filter, multiplied into every acquisition.

#include "instrument/plate/intVKTDevice.h"

#include <array>

namespace VKTModel::impVKTFlatFieldCorrection {

using namespace intVKTDevice;
// The device's filters and wheels, not the controller's classes of the same names.
using intVKTDevice::TVktFilter;
using intVKTDevice::TVktFilterWheel;

using TFilterFactors = std::vector<std::vector<float>>; // [row][column]

class TFlatFieldCorrection {
public:
    // Builds the twelve tables; a wheel with fewer than six filters raises the list's index error.
    TFlatFieldCorrection(const TVktFilterWheel& aExcitationWheel, const TVktFilterWheel& aEmissionWheel,
                         IBlockType* aBlockType);
    void Init(const TVktFilterWheel& aExcitationWheel, const TVktFilterWheel& aEmissionWheel, IBlockType* aBlockType);
    void GetCorrectedData(TAcqRec& aAcq, IBlockType* aBlockType) const;
    static void GetColumnAndRow(std::int32_t aIndex, std::int32_t& aColumn, std::int32_t& aRow, IBlockType* aBlockType);
    static void GetTransformFactor(std::int32_t aIndex, float& aX, float& aY, IBlockType* aBlockType);
    static float GetCorrectionFactors(const TVktFilter& aFilter, float aX, float aY);
    const TFilterFactors& Excitation(int i) const { return FExcitation.at(static_cast<std::size_t>(i)); }
    const TFilterFactors& Emission(int i) const { return FEmission.at(static_cast<std::size_t>(i)); }

private:
    std::array<TFilterFactors, 6> FExcitation;
    std::array<TFilterFactors, 6> FEmission;
};

} // namespace VKTModel::impVKTFlatFieldCorrection
