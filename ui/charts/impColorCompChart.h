#pragma once
// The colour-compensation chart: one line per calibration sample of an external colour compensation,
// fluorescence over temperature in the channel of the link's ratio numerator.

#include "ui/charts/uZDChartDesigners.h"

#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impZDColorComp.h"

#include <cstdint>
#include <string>

namespace BaseViews {

class TCCFluorTempDesigner : public TLineChartDesigner {
    TN_CLASS(TCCFluorTempDesigner, TLineChartDesigner)
public:
    using TLineChartDesigner::TLineChartDesigner;
    void BeforeDestruction() override;

    Rtl::Intf<BaseModel::IExternalCCDisplay> GetCC() const { return FDisplay; }
    // Another display sets every link up again and redraws it.
    void SetCC(BaseModel::IExternalCCDisplay* display);

    std::int32_t GetLineCount(IDesignerLink*) override;
    std::string GetLineName(IDesignerLink* link, std::int32_t index) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    void SetupDesign(IDesignerLink* link) override;

protected:
    void DoDisplayDesign(IDesignerLink* link) override;

private:
    Rtl::Intf<BaseModel::IExternalCCDisplay> FDisplay;
};

} // namespace BaseViews
