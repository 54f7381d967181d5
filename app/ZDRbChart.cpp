/*
 * Keeps a chart component's designer in step with its name and pipeline, and turns the designer's
 * drawing into one image command per print. Both setters end in SetupChart, which asks the report
 * service for the designer once an object source pipeline is attached; Print then hands that
 * designer the object of the current row and lets it draw. The popup menu edits the same name
 * through the property calls. A static registrar makes the component and its menu known for as
 * long as the module is loaded.
 */
#include "app/ZDRbChart.h"

#include "app/fZDRbChartSettings.h"
#include "ui/reports/ObjectSourcePipeline.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace BaseAppViews {

using namespace ReportKit;

namespace {

// The two one-bit formats are accepted without a scan. Other formats are read up to the first
// pixel that is neither black nor white, so only a black and white picture costs the full pass. An
// image without pixels also gives true.
bool IsMonochrome(const QImage& image) {
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) return true;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte: opaque black 0xFF000000 and transparent black
            // 0x00000000 both become 0 and count as black.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (p != 0 && p != 0xFFFFFF) return false;
        }
    return true;
}

} // namespace

TCustomZdRbChart::TCustomZdRbChart(Rtl::TComponent* owner) : TRbComponent(owner) {
    SetSpWidth(200);
    SetSpHeight(200);
}

void TCustomZdRbChart::SetDesignerName(const std::string& name) {
    if (name == FDesignerName) return;
    FDesignerName = name;
    SetupChart();
}

void TCustomZdRbChart::SetDataPipeline(TDataPipeline* pipeline) {
    if (pipeline == DataPipeline()) return;
    // The base has to store the pipeline first, because SetupChart reads it back through
    // DataPipeline().
    TRbComponent::SetDataPipeline(pipeline);
    SetupChart();
}

// Without an object source pipeline nothing is looked up and FDesigner stays as it is, so a name
// set earlier takes effect when the pipeline arrives. The designer also stays when no report
// service is found.
void TCustomZdRbChart::SetupChart() {
    if (!dynamic_cast<BaseViews::TObjectSourcePipeline*>(DataPipeline())) return;
    try {
        if (Rtl::Intf<BaseViews::IEMReportService> service = BaseViews::intZDReport::FindReportService())
            FDesigner = service->GetChartDesignIntf(FDesignerName);
    } catch (...) {
        // The chart keeps the designer it had.
    }
}

bool TCustomZdRbChart::SetProperty(const std::string& name, const std::string& value) {
    if (Rtl::SameText(name, "DesignerName")) {
        // From a template no pipeline is set yet, so no designer is looked up before one comes.
        SetDesignerName(value);
        return true;
    }
    return TRbComponent::SetProperty(name, value);
}

bool TCustomZdRbChart::GetProperty(const std::string& name, std::string& value) const {
    if (Rtl::SameText(name, "DesignerName")) {
        value = FDesignerName;
        return true;
    }
    return TRbComponent::GetProperty(name, value);
}

std::vector<std::string> TCustomZdRbChart::PropertyNames() const {
    auto names = TRbComponent::PropertyNames();
    names.push_back("DesignerName");
    return names;
}

bool TCustomZdRbChart::IsPropertyStored(const std::string& name) const {
    if (Rtl::SameText(name, "DesignerName")) return !FDesignerName.empty();
    return true;
}

// Returns the lower edge within the band, without y: Top 10 and Height 50 give 60 wherever the
// band lies.
double TCustomZdRbChart::Print(std::vector<TDrawCommand>& out, double x, double y, double) {
    auto* pipeline = dynamic_cast<BaseViews::TObjectSourcePipeline*>(DataPipeline());
    if (FDesigner && pipeline && pipeline->GetObjectSource()) {
        Rtl::Intf<Rtl::IInterface> object = pipeline->GetObjectSource()->GetRowObject(pipeline->CurrentRecord());
        // The designer needs the row's object before it draws. A row without an object skips this
        // step, and DrawChart still runs.
        if (object) FDesigner->SetupChart(object.get());
    }
    TDrawCommand c;
    c.Kind = TDrawKind::Image;
    c.Left = x + Left;
    c.Top = y + Top;
    c.Width = Width;
    c.Height = Height;
    c.ComponentName = Name();
    TPicture picture;
    picture.SetSize(spWidth(), spHeight());
    if (FDesigner) {
        FDesigner->DrawChart(picture);
        // The finding is only logged; the picture is printed all the same.
        if (!picture.Empty() && IsMonochrome(*picture.Image()))
            BaseViews::intZDReport::SilentError(
                1322, BaseRuntime::NelkoES_Info,
                "After getting the bitmap from \"" + FDesigner->GetName() + "\", the bitmap is black and white.");
    } else {
        QPainter p(picture.Image());
        p.setPen(QColor(0, 0, 0));
        // The outline is one pixel wide and drawn at width - 1, so in a picture 200 wide it covers
        // columns 0 to 199 and is not cut off.
        p.drawRect(0, 0, picture.Width() - 1, picture.Height() - 1);
        if (!FDesignerName.empty()) {
            p.setBackground(Qt::white);
            p.setBackgroundMode(Qt::OpaqueMode);
            QFont font("DejaVu Sans");
            font.setPixelSize(12);
            p.setFont(font);
            // The y of drawText is the baseline; adding the ascent puts the top of the text one
            // pixel below the edge.
            p.drawText(2, 1 + p.fontMetrics().ascent(), QString::fromStdString(FDesignerName));
        }
    }
    c.Picture = picture.Shared();
    out.push_back(std::move(c));
    return Top + Height;
}

// ---- Menu

void TRbChartMenu::CreateMenuItems() {
    TppComponentPopupMenu::CreateMenuItems();
    AddItem(30, "Designer", "Designer...", 0);
}

void TRbChartMenu::DoPopup() {
    TppComponentPopupMenu::DoPopup();
    if (TRbMenuItem* item = ItemByName("Designer")) item->OnClick = [this] { HandleDesignerClick(); };
}

void TRbChartMenu::HandleDesignerClick() {
    const std::string old = Rtl::VarToStr(GetPropValue("DesignerName"));
    std::string name = old;
    // The dialog has no owner, so it is freed by hand on both the normal and the failing path.
    auto* dialog = Rtl::New<TfmZDRbChartSettings>(nullptr);
    try {
        dialog->DesignerName = old;
        if (dialog->ShowModal() == TfmZDRbChartSettings::mrOk) name = dialog->DesignerName;
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    // An unchanged name, or a cancelled dialog, writes no property.
    if (name != old) SetPropValue("DesignerName", Rtl::Variant(name));
}

namespace ZDRbChart {

namespace {
// Only its address is passed on; the value is not read here.
int ModuleAnchor = 0;
}

void RegisterChart() {
    ppRegisterComponent(RbComponentClass<TDBZdRbChart>(), "Data Components", 11, 0, "ZdChart", &ModuleAnchor);
    TppPopupMenuManager::RegisterMenuClass("TDBZdRbChart", [](TRbComponent* c) -> std::unique_ptr<TppComponentPopupMenu> {
        return std::make_unique<TRbChartMenu>(c);
    });
}

void UnregisterChart() {
    ppUnregisterComponent(RbComponentClass<TDBZdRbChart>());
    TppPopupMenuManager::UnregisterMenuClass("TDBZdRbChart");
}

} // namespace ZDRbChart

namespace {
struct TChartRegistrar {
    TChartRegistrar() { ZDRbChart::RegisterChart(); }
    ~TChartRegistrar() { ZDRbChart::UnregisterChart(); }
} ChartRegistrar;
} // namespace

} // namespace BaseAppViews
