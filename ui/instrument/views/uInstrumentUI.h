#pragma once
// A run-program list of no instrument family, for charts that need a program list of their own (schema class
// "ChartRunProgramList").

#include "instrument/impZDRun.h"

namespace DeviceViews {

class TChartRunProgramList : public DeviceModel::impZDRun::TEMRunProgramList {
    TN_CLASS(TChartRunProgramList, DeviceModel::impZDRun::TEMRunProgramList)
public:
    using DeviceModel::impZDRun::TEMRunProgramList::TEMRunProgramList;
    // No family: the list is made, cleared and loaded without one.
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> GetDefInstrumentSubClass() override { return nullptr; }
    // The generic detection format.
    std::string GetDetectionFormatClassname() override { return "TDetectionFormat"; }
};

} // namespace DeviceViews
