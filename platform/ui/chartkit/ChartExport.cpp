// Printing, PDF and PNG, series text, clipboard and the chart pack's editor dialog.

#include "platform/ui/chartkit/ChartExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace ChartKit {

namespace {

// Takes a chart off the screen and lets it be edited in a modal dialog. Pictures come from
// chart.Draw, called with a painter opened on a printer page, a PDF writer or an image; text comes
// from SeriesDataText. The editor copies the chart's settings into Values in its constructor,
// Execute shows them, and Apply writes them back after a confirmed end. Code can drive the dialog
// through OnShow or the one hook shared by all editors: it changes Values and calls EndDialog.
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf; // the C locale of the program: "." decimals
}

// Returned by reference so that SetShownHook can replace the function in place; the local static
// is created at the first call.
std::function<void(TChartEditorDialog&)>& EditorHook() {
    static std::function<void(TChartEditorDialog&)> hook;
    return hook;
}

} // namespace

bool PrintChart(TCustomChart& chart, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Drawn at the printer's own resolution, unscaled, so that texts keep their glyph spacing.
    QRect target(0, 0, page.width(), page.width() * 3 / 4);
    // A page too low for 4:3 at full width is filled by its height instead: 1000 x 700 first gives
    // 1000 x 750, which is more than 700, so the target becomes 933 x 700.
    if (target.height() > page.height()) target = QRect(0, 0, page.height() * 4 / 3, page.height());
    chart.Draw(painter, target.width(), target.height());
    return painter.end();
}

bool PrintChart(TCustomChart& chart, const std::string& printerName, const std::string& pdfFile) {
    // At screen resolution the page has about as many pixels per inch as a window, so the unscaled
    // drawing keeps its fonts and line widths in their usual proportion.
    QPrinter printer(QPrinter::ScreenResolution);
    if (!printerName.empty()) printer.setPrinterName(QString::fromStdString(printerName));
    if (!pdfFile.empty()) {
        // Set explicitly because Qt switches to PDF by itself only for a file name ending in .pdf.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdfFile));
    }
    printer.setDocName(QString::fromStdString(chart.Title.Text.empty() ? "Chart" : chart.Title.Text));
    printer.setPageOrientation(QPageLayout::Landscape);
    return PrintChart(chart, printer);
}

bool SaveToPdf(TCustomChart& chart, const std::string& path, int width, int height) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(96);
    writer.setTitle(QString::fromStdString(chart.Title.Text));
    // ExactMatch keeps Qt from replacing the size by a standard page size that lies close to it.
    writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    painter.save();
    // The chart is laid out for width x height and stretched to the device pixels of the page, so
    // its layout does not depend on the writer's resolution. Both sizes are divisors here and must
    // be above zero.
    painter.scale(double(page.width()) / width, double(page.height()) / height);
    chart.Draw(painter, width, height);
    painter.restore();
    return painter.end();
}

std::string SeriesDataText(TCustomChart& chart) {
    std::string text = "Series\tIndex\tLabel\tX\tY\r\n";
    // Visible is not looked at, so hidden series are written too. A point reads, for example,
    // "Sales", 0, "Jan", 1, 12.5 with tabs between; a chart without series gives the header line
    // alone.
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        TChartSeries* series = chart.Series(s);
        for (int i = 0; i < series->Count(); ++i)
            text += series->Title + "\t" + std::to_string(i) + "\t" + series->XLabel(i) + "\t" +
                    Number(series->XValue(i)) + "\t" + Number(series->YValue(i)) + "\r\n";
    }
    return text;
}

void CopyToClipboard(TCustomChart& chart) {
    int w = 640, h = 480;
    // Both sides must exceed 10 pixels for the widget's size to be used; a smaller one falls back
    // to 640 x 480 as if there were no widget.
    if (QWidget* widget = chart.Widget(); widget && widget->width() > 10 && widget->height() > 10) {
        w = widget->width();
        h = widget->height();
    }
    QImage image(w, h, QImage::Format_RGB32);
    {
        // The inner block destroys the painter, which finishes the picture before the image is
        // handed on.
        QPainter p(&image);
        chart.Draw(p, w, h);
    }
    // Picture and text go into one object because each setMimeData call replaces the whole
    // clipboard content. The clipboard takes ownership, so there is no delete.
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setText(QString::fromStdString(SeriesDataText(chart)));
    QApplication::clipboard()->setMimeData(data);
}

// ---- TChartEditorDialog

TChartEditorDialog::TChartEditorDialog(TCustomChart& chart) : FChart(chart) {
    Values.Title = chart.Title.Text;
    Values.LeftTitle = chart.LeftAxis().Title.Text;
    Values.BottomTitle = chart.BottomAxis().Title.Text;
    // Entry s of both lists belongs to series s. Execute indexes SeriesVisible by the chart's
    // current series count, so the list must still cover all series when it is called.
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        Values.SeriesVisible.push_back(chart.Series(s)->Visible);
        Values.SeriesColors.push_back(chart.Series(s)->Color);
    }
    Values.LeftAutomatic = chart.LeftAxis().Automatic;
    Values.BottomAutomatic = chart.BottomAxis().Automatic;
    // An automatic axis supplies its current Low and High, so that switching Automatic off in the
    // dialog starts from those limits; a fixed axis supplies its own Minimum and Maximum.
    Values.LeftMin = chart.LeftAxis().Automatic ? chart.LeftAxis().Low() : chart.LeftAxis().Minimum;
    Values.LeftMax = chart.LeftAxis().Automatic ? chart.LeftAxis().High() : chart.LeftAxis().Maximum;
    Values.BottomMin = chart.BottomAxis().Automatic ? chart.BottomAxis().Low() : chart.BottomAxis().Minimum;
    Values.BottomMax = chart.BottomAxis().Automatic ? chart.BottomAxis().High() : chart.BottomAxis().Maximum;
}

TChartEditorDialog::~TChartEditorDialog() = default;

std::function<void(TChartEditorDialog&)>
TChartEditorDialog::SetShownHook(std::function<void(TChartEditorDialog&)> hook) {
    // The caller can keep the returned hook and put it back later. An empty function turns the
    // notification off, since Execute tests the hook before calling it.
    return std::exchange(EditorHook(), std::move(hook));
}

// Builds the fields anew from Values at each call and blocks until the dialog ends. Cancelling
// returns false before any field is read, so the chart stays as it was.
bool TChartEditorDialog::Execute() {
    QDialog dialog;
    dialog.setWindowTitle("Edit chart");
    // The layout hands the widgets added to it to the dialog as parent. They are destroyed with it
    // at the end of this method, so the fields can still be read after exec.
    auto* form = new QFormLayout(&dialog);
    auto* title = new QLineEdit(QString::fromStdString(Values.Title));
    auto* leftTitle = new QLineEdit(QString::fromStdString(Values.LeftTitle));
    auto* bottomTitle = new QLineEdit(QString::fromStdString(Values.BottomTitle));
    form->addRow("Title", title);
    form->addRow("Left axis title", leftTitle);
    form->addRow("Bottom axis title", bottomTitle);
    std::vector<QCheckBox*> shown;
    for (int s = 0; s < FChart.SeriesCount(); ++s) {
        auto* box = new QCheckBox(QString::fromStdString(FChart.Series(s)->Title));
        box->setChecked(Values.SeriesVisible[std::size_t(s)]);
        shown.push_back(box);
        form->addRow("Series", box);
    }
    auto range = [&](const char* caption, bool automatic, double lo, double hi) {
        auto* a = new QCheckBox("Automatic");
        a->setChecked(automatic);
        auto* min = new QDoubleSpinBox;
        auto* max = new QDoubleSpinBox;
        // Range and decimals must be set before setValue: a QDoubleSpinBox starts with 0 to 99.99
        // and would turn 250 into 99.99.
        for (QDoubleSpinBox* b : {min, max}) {
            b->setRange(-1e12, 1e12);
            b->setDecimals(4);
        }
        min->setValue(lo);
        max->setValue(hi);
        form->addRow(caption, a);
        form->addRow("Minimum", min);
        form->addRow("Maximum", max);
        return std::tuple{a, min, max};
    };
    auto [leftAuto, leftMin, leftMax] =
        range("Left axis", Values.LeftAutomatic, Values.LeftMin, Values.LeftMax);
    auto [bottomAuto, bottomMin, bottomMax] =
        range("Bottom axis", Values.BottomAutomatic, Values.BottomMin, Values.BottomMax);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    FDialog = &dialog;
    // Cleared for each run; otherwise an earlier end through EndDialog would make this run ignore
    // the user's entries.
    FInCode = false;
    // The timer fires in the event loop that exec starts, so the hooks find the dialog running.
    // With the dialog as context object, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [this] {
        if (OnShow) OnShow(*this);
        // FDialog stays set until exec has returned, so the shared hook still runs after an OnShow
        // that has already called EndDialog.
        if (FDialog && EditorHook()) EditorHook()(*this);
    });
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // From here on EndDialog does nothing, so the pointer to the local dialog is not used after
    // its life.
    FDialog = nullptr;
    if (!confirmed) return false;
    // After EndDialog the values set by code in Values count; reading the fields would overwrite
    // them with what the dialog was opened with.
    if (!FInCode) {
        // The user's entries.
        Values.Title = title->text().toStdString();
        Values.LeftTitle = leftTitle->text().toStdString();
        Values.BottomTitle = bottomTitle->text().toStdString();
        for (std::size_t s = 0; s < shown.size(); ++s)
            Values.SeriesVisible[s] = shown[s]->isChecked();
        Values.LeftAutomatic = leftAuto->isChecked();
        Values.LeftMin = leftMin->value();
        Values.LeftMax = leftMax->value();
        Values.BottomAutomatic = bottomAuto->isChecked();
        Values.BottomMin = bottomMin->value();
        Values.BottomMax = bottomMax->value();
    }
    Apply();
    return true;
}

// Makes exec in Execute return. FInCode is set first, so that Execute takes Values as they stand
// instead of the fields.
void TChartEditorDialog::EndDialog(bool confirmed) {
    if (!FDialog) return;
    FInCode = true;
    FDialog->done(confirmed ? QDialog::Accepted : QDialog::Rejected);
}

void TChartEditorDialog::Apply() {
    FChart.Title.Text = Values.Title;
    FChart.LeftAxis().Title.Text = Values.LeftTitle;
    FChart.BottomAxis().Title.Text = Values.BottomTitle;
    // Code may have changed the length of the lists, so series beyond the end of SeriesVisible, or
    // of SeriesColors for the colour, keep what they have.
    for (int s = 0; s < FChart.SeriesCount() && s < int(Values.SeriesVisible.size()); ++s) {
        FChart.Series(s)->Visible = Values.SeriesVisible[std::size_t(s)];
        if (s < int(Values.SeriesColors.size()))
            FChart.Series(s)->Color = Values.SeriesColors[std::size_t(s)];
    }
    // The limits are used for a fixed axis only; with Automatic on, the entered minimum and
    // maximum are dropped.
    if (Values.LeftAutomatic)
        FChart.LeftAxis().Automatic = true;
    else
        FChart.LeftAxis().SetMinMax(Values.LeftMin, Values.LeftMax);
    if (Values.BottomAutomatic)
        FChart.BottomAxis().Automatic = true;
    else
        FChart.BottomAxis().SetMinMax(Values.BottomMin, Values.BottomMax);
    FChart.Invalidate();
}

} // namespace ChartKit
