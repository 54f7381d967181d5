#include "service/packs/cxcontrols/CXResources.h"

#include <QDir>
#include <QIcon>
#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace CXControls {

namespace {

QImage Load(const std::string& name, const char* suffix) {
    if (name.empty()) return {};
    const QString wanted = QString::fromStdString(name) + QLatin1String(suffix);
    const QDir dir(QStringLiteral(":/cxcontrols"));
    for (const QString& file : dir.entryList(QDir::Files))
        if (file.compare(wanted, Qt::CaseInsensitive) == 0) return QImage(dir.filePath(file));
    return {};
}

} // namespace

QImage LoadPackageBitmap(const std::string& name) { return Load(name, ".bmp"); }

QImage LoadPackageIcon(const std::string& name) {
    const QImage icon = Load(name, ".ico");
    if (icon.isNull()) return icon;
    QImage canvas(icon.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.drawImage(0, 0, icon);
    return canvas;
}

QImage WithoutTransparentColor(const QImage& image) {
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1);
    if (qAlpha(key) == 0) return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

UiKit::TRect ScreenRectOf(UiKit::TControl* control) {
    QWidget* w = control->Widget();
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y(), w->width(), w->height()};
}

void FreeLater(Rtl::TObject* object) {
    QTimer::singleShot(0, QCoreApplication::instance(), [object] { delete object; });
}

} // namespace CXControls
