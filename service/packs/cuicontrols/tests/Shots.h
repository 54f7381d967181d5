#pragma once
// The tests' screenshots stay in the folder the tests run in (screenshots/cuicontrols); drawing a control over a
// known colour.

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace CUIControlsTest {

inline void Shoot(QWidget* widget, const std::string& name) {
    const auto shots = std::filesystem::current_path() / "screenshots" / "cuicontrols";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((shots / (name + ".png")).string()))) << name;
}

// The widget drawn over a known colour, without any background of Qt's own: what it leaves unpainted shows that
// colour.
inline QImage RenderOver(QWidget* widget, QColor under = QColor(0x12, 0x34, 0x56)) {
    QImage img(widget->size(), QImage::Format_ARGB32);
    img.fill(under);
    widget->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

} // namespace CUIControlsTest
