#pragma once
// The run preview of the carousel family: the profile and acquisitions come from the AT run-program list.

#include "ui/instrument/views/impChartTempHx.h"

namespace DeviceViews {

class TATRunPreviewDesigner : public TZDRunPreviewDesigner {
    TN_CLASS(TATRunPreviewDesigner, TZDRunPreviewDesigner)
public:
    using TZDRunPreviewDesigner::TZDRunPreviewDesigner;
    // Every position the run may seek is previewed; the span is the later of the last point and the last
    // profile change (a one-record array counts 0).
    void GetPreviewInfo(BaseModel::TXYDynArray& line, BaseModel::TXYDynArray& points, double& totalTime) override;
};

class TATRunPreviewFacade : public TEMRunPreviewFacade {
    TN_CLASS(TATRunPreviewFacade, TEMRunPreviewFacade)
public:
    using TEMRunPreviewFacade::TEMRunPreviewFacade;

protected:
    Rtl::Intf<IRunPreviewDesigner> CreateDesigner() override;
};

} // namespace DeviceViews
