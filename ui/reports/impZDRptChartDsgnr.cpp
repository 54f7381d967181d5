// Report chart designers.

#include "ui/reports/impZDRptChartDsgnr.h"

#include "model/intAppPropertyMgr.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "platform/ui/reportkit/Report.h"

#include <QImage>
#include <QPainter>

namespace BaseViews {

using Rtl::Intf;

TReportChart::TReportChart(Rtl::TComponent* owner) : TBaseDesignedChart(owner) {
    // The chart is only drawn into a picture, so nothing on it needs to react to a user.
    ShowSelectZoomButtons = false;
    AllowChartPreferences = false;
    ShowPopup = false;
}

void TEMReportChartDesignerIntf::AfterConstruction() {
    BaseRuntime::TNelkoIntfRoot::AfterConstruction();
    // CreateDesigner is virtual and so is called here; from a constructor the descendant's
    // override would not be reached.
    FDesigner.reset(CreateDesigner());
    FChart.reset(Rtl::New<TReportChart>(nullptr));
    FChart->Color = ChartKit::clWhite;
    FChart->Legend.Visible = false;
    // SetupChart relies on this one link being item 0.
    FChart->DesignerLinks().Add();
}

void TEMReportChartDesignerIntf::BeforeDestruction() {
    // The chart goes first, since its link and active designer can still refer to the designer.
    FChart.reset();
    FDesigner.reset();
    BaseRuntime::TNelkoIntfRoot::BeforeDestruction();
}

std::string TEMReportChartDesignerIntf::GetName() {
    return FDesigner ? std::string(FDesigner->ClassName()) : std::string();
}

// Descendants must override this: SetupChart calls it for every object that is an IEMRoot.
void TEMReportChartDesignerIntf::DoSetupChart(BaseModel::IEMRoot*) {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override DoSetupChartPrint");
}

bool TEMReportChartDesignerIntf::FindDetectionFormat(Rtl::IInterface* object, Intf<BaseModel::IDetectionFormat>& format) {
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(object);
    // Returning here leaves the caller's format untouched; past this point it is overwritten, with
    // null when the run, protocol or program list is missing.
    if (!data || !Rtl::Supports<BaseModel::IEMExperiment>(object)) return false;
    Intf<BaseModel::IBaseRun> run = data->GetRun();
    Intf<BaseModel::IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<BaseModel::IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    format = programs ? programs->GetDetectionFormat() : nullptr;
    return format != nullptr;
}

void TEMReportChartDesignerIntf::SetupChart(Rtl::IInterface* object) {
    // The active user's preferences hold the chart's settings.
    Intf<BaseModel::IAppPropertyMgr> properties = BaseModel::AppPropertyMgr();
    // A missing property manager also gives -1, so the manager is not used below unless it exists.
    const std::int32_t user = properties ? properties->IndexOfPath("/System/ActiveUser") : -1;
    if (user >= 0) FChart->SetContainerProperty(properties->GetItems(user)->GetProperty().get());
    TDesignerLink* link = FChart->DesignerLinks().Items(0);
    // The link gets its designer before its settings are requested below.
    if (FDesigner) link->SetDesigner(static_cast<IChartDesigner*>(FDesigner.get()));
    Intf<BaseModel::IDetectionFormat> format;
    if (FindDetectionFormat(object, format))
        if (Intf<IChartSettings> settings = link->GetSettings())
            if (Intf<BaseModel::IChannelRatio> ratio = settings->GetChannelRatio()) ratio->Initialize(format.get(), true, false);
    if (FDesigner) FChart->SetActiveDesigner(static_cast<IChartDesigner*>(FDesigner.get()));
    if (Intf<BaseModel::IEMRoot> root = Rtl::Supports<BaseModel::IEMRoot>(object)) DoSetupChart(root.get());
    // Legend and base line are set after DoSetupChart, so GetShowLegend and GetUseBaseLine have
    // the last word over what a descendant set there.
    FChart->Legend.Visible = GetShowLegend();
    if (Intf<IChartSettings> settings = link->GetSettings()) settings->SetUseBaseLine(GetUseBaseLine());
}

// Runs again for every DrawChart, so the designs are set up anew for each picture.
void TEMReportChartDesignerIntf::BeforePrint() {
    if (!FDesigner) return;
    FDesigner->SetActive(true);
    FDesigner->SetupDesigns();
    FDesigner->DisplayAllDesigns();
}

// Call SetupChart first, as it connects the designer to the chart. A picture without an image is
// left alone.
void TEMReportChartDesignerIntf::DrawChart(ReportKit::TPicture& bitmap) {
    QImage* image = bitmap.Image();
    if (!image) return;
    // The size is set before the designs are, so they are set up on a chart with the picture's
    // bounds: an 800 by 600 image gives 0, 0, 800, 600.
    FChart->SetBounds(0, 0, image->width(), image->height());
    BeforePrint();
    QPainter painter(image);
    FChart->Draw(painter, image->width(), image->height());
}

} // namespace BaseViews
