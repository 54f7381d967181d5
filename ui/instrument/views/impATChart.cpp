// The carousel family's run preview.

#include "ui/instrument/views/impATChart.h"

#include "instrument/intATInstrument.h"

#include <algorithm>
#include <numeric>

namespace DeviceViews {

using Rtl::Intf;

void TATRunPreviewDesigner::GetPreviewInfo(BaseModel::TXYDynArray& line, BaseModel::TXYDynArray& points,
                                           double& totalTime) {
    if (Intf<BaseModel::IBaseRunProgramList> programs = GetPrograms()) {
        Intf<DeviceModel::intATInstrument::IATRunProgramList> list =
            Rtl::As<DeviceModel::intATInstrument::IATRunProgramList>(Intf<Rtl::IInterface>(programs));
        // Positions count from 0: a maximum of 4 gives 0, 1, 2, 3, and a negative one is taken as
        // 0 and gives an empty list.
        std::vector<std::int32_t> positions(static_cast<std::size_t>(std::max(0, list->GetMaxPositionsToSeek())));
        std::iota(positions.begin(), positions.end(), 0);
        // GetRunPreview takes the points before the line, the reverse of this method's own order.
        list->GetRunPreview(positions, points, line);
    }
    // A curve counts towards the total only with two or more entries. Last x values of 12.5 and 10
    // give 12500; if neither curve counts, the total is 0.
    const double lastLine = line.size() >= 2 ? line.back().x : 0;
    const double lastPoint = points.size() >= 2 ? points.back().x : 0;
    totalTime = std::max(lastPoint, lastLine) * 1000;
}

Intf<IRunPreviewDesigner> TATRunPreviewFacade::CreateDesigner() {
    auto* designer = Rtl::New<TATRunPreviewDesigner>();
    return Intf<IRunPreviewDesigner>(static_cast<IRunPreviewDesigner*>(designer));
}

} // namespace DeviceViews
