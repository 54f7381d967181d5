#pragma once
// Unit VktAcquisition: one acquisition packet as the instrument's data server gives it: the filters, the run
// position, the temperature and integration time, and one raw value per well.

#include "platform/rtl/Classes.h"

#include <string>
#include <vector>

namespace CheckCore {

class TAcquisitionData : public Rtl::TObject {
    TN_CLASS(TAcquisitionData, Rtl::TObject)
public:
    // Value gets one entry per well, every other field 0 or empty.
    explicit TAcquisitionData(int numberOfWells = 0) : Value(std::size_t(numberOfWells > 0 ? numberOfWells : 0)),
                                                     FNumberOfWells(numberOfWells) {}
    int NumberOfWells() const { return FNumberOfWells; }

    bool Validity = false;
    int ExPos = 0;
    int EmPos = 0;
    std::string ExperimentID;
    int ProgramNumber = 0;
    int CycleNumber = 0;
    int SegmentNumber = 0;
    int TimeSinceStart = 0;
    int Temperature = 0;
    int IntegrationTime = 0;
    int ReferenceValue = 0;
    int IndexFirstSample = 0;
    int NumberOfSamples = 0;
    std::vector<int> Value;

private:
    int FNumberOfWells;
};

} // namespace CheckCore
