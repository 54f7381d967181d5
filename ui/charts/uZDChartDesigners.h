#pragma once
// The abstract designers every concrete chart derives from: lines, points, lines with points, one line per sample
// of a sample list, sample data per run program with a channel ratio, and bars. Also the conversion of the
// model's point styles, a default per-sample decoration and the fluorescence axis caption.

#include "ui/charts/uZDDesignedChart.h"

#include "model/intRun.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "ui/shell/impZDGUIBroker.h"

#include <cstdint>
#include <string>

namespace BaseViews {

using BaseModel::IBaseRunProgramList;
using BaseModel::IChartLineProperty;
using BaseModel::IChartPointProperty;
using BaseModel::IEMSamplePosition;
using BaseModel::ISampleInfoList;

// The fluorescence axis caption, plain (0) and logarithmic (1).
inline constexpr const char* FLUOR_CAPTION[2] = {"Fluorescence (%s)", "log Fluorescence (%s)"};

// The caption of the flag, naming the link settings' channel ratio, or "n/a" without one; a ratio that names no
// channel leaves the parentheses out.
std::string MakeFluorCaption(IDesignerLink* link, bool logarithmic, std::int32_t unused = 0);
// The caption of the flag with that unit text in its parentheses, or without them when the text is empty.
std::string FluorCaptionWithUnit(const std::string& unit, bool logarithmic);

// The chart's application property (or its container's) that answers the interface, through the
// application-property manager; nil when none does.
Rtl::Intf<IAppProperty> FindChartProperty(IZDDesignedChart* chart, const Rtl::TGUID& iid);
Rtl::Intf<IAppProperty> FindChartProperty(IAppProperty* property, const Rtl::TGUID& iid);

// The chart title a designer gives: its own default when it was given no display name of its own (empty, the
// designer's component name, or the chart's), else the display name.
std::string DesignerChartTitle(IChartDesigner* designer, const std::string& chartName, const char* defaultTitle);

// Designers that draw one series per sample.
struct ISampleChartDesigner : Rtl::IInterface {
    TN_INTERFACE(ISampleChartDesigner, "{6B1F0E21-27A1-4C55-9D01-2700000000B4}");
    virtual bool GetAllowEditing() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual std::string GetSampleTitle(std::int32_t index) = 0;
    virtual std::int32_t PartToIndex(const ChartKit::TChartClickedPart& part) = 0;
};

class TTeeChartConverter : public Rtl::TObject {
    TN_CLASS(TTeeChartConverter, Rtl::TObject)
public:
    // The model's eleven point styles map to the chart pack's in the same order; EEMException 8042 otherwise.
    static ChartKit::TPointerStyle ConvertPointStyle(std::int32_t style);
};

// Default per-sample decorations: the model's twelve default colours, solid lines of width 1, no marks.
class TDefaultColorsSampleColor : public Rtl::TInterfacedObject,
                                  public BaseModel::ISampleDecorationAware,
                                  public BaseModel::ISampleColorAware {
    TN_CLASS(TDefaultColorsSampleColor, Rtl::TInterfacedObject, BaseModel::ISampleDecorationAware,
             BaseModel::ISampleColorAware)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    std::int32_t GetCount() override { return 12; }
    // ERangeError for a negative index.
    std::int32_t GetSampleColor(std::int32_t index) override;
    std::int32_t GetSampleColorByPosition(std::int32_t index) override { return GetSampleColor(index); }
    std::int32_t GetLineStyle(std::int32_t) override { return 0; }
    std::int32_t GetLineWidth(std::int32_t) override { return 1; }
    std::int32_t GetPointStyle(std::int32_t) override { return 9; }
};

// Draws GetLineCount line series, one per line index, shown as the link's X selection says.
class TLineChartDesigner : public TChartDesigner {
    TN_CLASS(TLineChartDesigner, TChartDesigner)
public:
    using TChartDesigner::TChartDesigner;
    void ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                              const std::string& propertyName, TModificationType type) override;
    void SetupDesign(IDesignerLink* link) override;

    // Empties the series; descendants add the points.
    virtual void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link);
    virtual std::int32_t GetLineCount(IDesignerLink*) { return 1; }
    // Abstract steps: the base clears the result and fails an assertion.
    virtual std::string GetLineName(IDesignerLink* link, std::int32_t index);
    virtual void GetLineSettings(IDesignerLink* link, std::int32_t index, Rtl::Intf<IChartLineProperty>& property,
                                 IAppProperty* appProperty);
    virtual void updateLineSettings(std::int32_t position, ChartKit::TChartSeries* series, IChartLineProperty* property);

protected:
    void DoDisplayDesign(IDesignerLink* link) override;
    void DoSelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index, bool selected) override;
    // 8041 for a missing link (the bar designer raises 8043).
    void CheckLink(IDesignerLink* link, std::int32_t errorNo);
};

// Lines and, after them, GetPointsCount point series.
class TLineAndPointsDesigner : public TLineChartDesigner {
    TN_CLASS(TLineAndPointsDesigner, TLineChartDesigner)
public:
    using TLineChartDesigner::TLineChartDesigner;
    void ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                              const std::string& propertyName, TModificationType type) override;
    void SetupDesign(IDesignerLink* link) override;
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;

    virtual void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link);
    virtual std::int32_t GetPointsCount() { return 1; }
    virtual void GetPointSettings(std::int32_t index, IAppProperty* appProperty,
                                  Rtl::Intf<IChartPointProperty>& property);
    virtual std::string GetPointsName(std::int32_t index);
    virtual void updatePointSettings(ChartKit::TChartSeries* series, IChartPointProperty* property);

protected:
    void DoDisplayDesign(IDesignerLink* link) override;
};

// Point series only; selection changes restyle the selected series.
class TPointsDesigner : public TChartDesigner {
    TN_CLASS(TPointsDesigner, TChartDesigner)
public:
    using TChartDesigner::TChartDesigner;
    void ChartSettingsChanged(IZDDesignedChart* chart, IChartSettings* settings, IEMRoot* changed,
                              const std::string& propertyName, TModificationType type) override;
    void SetupDesign(IDesignerLink* link) override;

    virtual void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link);
    virtual std::int32_t GetPointsCount() { return 1; }
    virtual void GetPointSettings(std::int32_t index, IAppProperty* appProperty,
                                  Rtl::Intf<IChartPointProperty>& property);
    virtual std::string GetPointsName(std::int32_t index);
    virtual void SetSelectedPointStyle(std::int32_t, ChartKit::TChartSeries*) {}
    virtual void SetUnselectedPointStyle(std::int32_t, ChartKit::TChartSeries*) {}
    virtual void updatePointSettings(std::int32_t index, ChartKit::TChartSeries* series, IChartPointProperty* property);

protected:
    void DoDisplayDesign(IDesignerLink* link) override;
    void DoSelectedChanged(IDesignerLink* link, TZDSelDimension dimension, std::int32_t index, bool selected) override;
};

// One line per row of a sample list; styles from the decorators and the sample information.
class TSampleObjListAwareDesigner : public TLineChartDesigner, public ISampleChartDesigner {
    TN_CLASS(TSampleObjListAwareDesigner, TLineChartDesigner, ISampleChartDesigner)
    TN_FORWARD_IINTERFACE(TLineChartDesigner)
public:
    explicit TSampleObjListAwareDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    bool GetAllowSelection() override { return true; }
    Rtl::TClass GetChartSettingsClass() override { return &TSampleAwareSettings::StaticClass(); }
    bool GetSeriesSettings(IDesignerLink* link, std::int32_t position, TSeriesInfo& info) override;
    void SetupDesign(IDesignerLink* link) override;
    std::int32_t GetLineCount(IDesignerLink*) override { return GetSampleCount(); }
    std::string GetLineName(IDesignerLink* link, std::int32_t index) override;

    // ISampleChartDesigner
    bool GetAllowEditing() override { return FList != nullptr; }
    std::int32_t GetSampleCount() override;
    std::string GetSampleTitle(std::int32_t index) override;
    std::int32_t PartToIndex(const ChartKit::TChartClickedPart& part) override;

    BaseViews::IEMListObjectSource* GetSampleObjectList() const { return FList; }
    virtual void SetSampleObjectList(BaseViews::IEMListObjectSource* list);
    Rtl::Intf<ISampleInfoList> GetSampleInfo() const { return FSampleInfo; }
    void SetSampleInfo(ISampleInfoList* info);
    // The row's object as a sample position, when the index is a row of the list.
    Rtl::Intf<IEMSamplePosition> SamplePositionInfo(std::int32_t index);
    // A change of the list: a selection change (kind 7) only re-applies the series' visibility, anything else
    // refreshes every chart of the designer with set-up.
    virtual void HandleSampleObjListModified(Rtl::TObject* sender, std::int32_t kind, std::int32_t row,
                                             std::int32_t column, Rtl::IInterface* changed);

private:
    struct TListWatch : ViewKit::IQblSourceNotifiee {
        TSampleObjListAwareDesigner* Owner = nullptr;
        void SourceChanged(ViewKit::TQblObjectSource* sender, int kind, int row, int column,
                           const Rtl::Variant&) override {
            Owner->HandleSampleObjListModified(sender, kind, row, column, nullptr);
        }
        void SourceFreed(ViewKit::TQblObjectSource*) override { Owner->ListFreed(); }
    };
    void ListFreed();
    TListWatch FWatch;
    BaseViews::IEMListObjectSource* FList = nullptr;
    Rtl::Intf<ISampleInfoList> FSampleInfo;
};

// Sample data per run program, with the channel ratio.
class TSampleDataDesigner : public TSampleObjListAwareDesigner {
    TN_CLASS(TSampleDataDesigner, TSampleObjListAwareDesigner)
public:
    explicit TSampleDataDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    bool GetIsUsingChannelRatio() override { return true; }
    Rtl::TClass GetChartSettingsClass() override { return &TSampleDataChartSettings::StaticClass(); }

    Rtl::Intf<IBaseRunProgramList> GetProgramList() const { return FProgramList; }
    void SetProgramList(IBaseRunProgramList* list);
    // The program list's modification handler: every active link rebuilds its program list.
    void ProgramListModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                             TModificationType type);
    // The run program at the index of the program list (its IEMList item), or nil.
    Rtl::Intf<BaseModel::IEMRunProgram> RunProgram(std::int32_t index);

    // The axis a descendant plots against (0 in the base).
    virtual std::int32_t GetAxisType(IDesignerLink*) { return 0; }
    // The baseline per channel of a sample's matrix of one program; empty in the base.
    virtual void GetExternalBaseline(std::int32_t, const BaseStore::TFloatMatrix&, BaseStore::TFloatArray& baseline) {
        baseline.clear();
    }
    virtual bool UseBaseline(IDesignerLink*, std::int32_t) { return false; }

protected:
    void DoLinkAdded(IDesignerLink* link) override;

private:
    void UpdateLinkPrograms(IDesignerLink* link);
    Rtl::Intf<IBaseRunProgramList> FProgramList;
};

// What the settings' program list is made from: per program whether it acquires, its cycles and description.
TRunProgramList RunProgramListOf(IBaseRunProgramList* list);

// Prepares a bar chart: the left axis in percent, text labels at the bottom.
class TChartBaseBarDesigner : public TChartDesigner {
    TN_CLASS(TChartBaseBarDesigner, TChartDesigner)
public:
    using TChartDesigner::TChartDesigner;
    void SetupDesign(IDesignerLink* link) override;
    // The X label of the clicked bar: a label "7: A1" gives 6, any other the bar's own index.
    std::int32_t PartToIndex(const ChartKit::TChartClickedPart& part);

protected:
    void DoDisplayDesign(IDesignerLink* link) override;
    void handleCustomAxisLabel(ChartKit::TChartAxis& axis, double value, std::string& text) override;
};

} // namespace BaseViews
