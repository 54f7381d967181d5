#pragma once
// The colour compensation pane's chart: the calibration run's samples, one line each, fluorescence over
// temperature in the channel of the link's ratio numerator. The pane hands over the cubes it read (raw or
// compensated) with the sample numbers of their rows; the designer owns no model object.

#include "ui/charts/uZDChartDesigners.h"

#include "model/samples/impZDSample.h"
#include "persistence/uZDCube.h"
#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>

namespace ColorCompViews {

using BaseViews::IDesignerLink;

class TColorCompFluorTimeChartDesigner : public BaseViews::TSampleObjListAwareDesigner {
    TN_CLASS(TColorCompFluorTimeChartDesigner, BaseViews::TSampleObjListAwareDesigner)
public:
    explicit TColorCompFluorTimeChartDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    Rtl::Intf<BaseModel::ISampleList> GetSamples() const { return FSamples; }
    // Another list sets every design up again.
    void SetSamples(BaseModel::ISampleList* list);

    // [sample row][acquisition][channel]; the sample numbers name the position each row was read for.
    BaseStore::TFloatCube Fluorescence;
    BaseStore::TFloatCube Temperatures;
    BaseStore::TSampleNoArray SampleNumbers;

    void SetupDesign(IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    std::int32_t GetLineCount(IDesignerLink* link) override;
    virtual std::int32_t GetChannelCount() { return 0; }
    // The line's matrix ([acquisition][channel]) from the cube row read for the position of the line's sample;
    // empty when no row was read for it.
    using TMatrix = BaseStore::TCubeMatrix<double>;
    virtual const TMatrix& GetFluor(std::int32_t index);
    virtual const TMatrix& GetTemp(std::int32_t index);

protected:
    void DoDisplayDesign(IDesignerLink* link) override;

private:
    // The cube row read for the position of line index, or -1.
    std::int32_t CubeRow(std::int32_t index, const BaseStore::TFloatCube& cube);
    std::string FTitle;
    Rtl::Intf<BaseModel::ISampleList> FSamples;
};

} // namespace ColorCompViews
