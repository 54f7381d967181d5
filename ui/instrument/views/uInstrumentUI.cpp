// Registration of the charts' own run-program list.

#include "ui/instrument/views/uInstrumentUI.h"

#include "model/uModelClassIds.h"

namespace DeviceViews {

namespace {
const Rtl::TClassRegistrar ChartRunProgramListClass(TChartRunProgramList::StaticClass());
const BaseModel::TModelClassIdsRegistrar ChartRunProgramListIds(
    {{"ChartRunProgramList", "Chart Run Programlist", "Other", &TChartRunProgramList::StaticClass()}});
} // namespace

} // namespace DeviceViews
