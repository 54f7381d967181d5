#pragma once
// The tests' screenshots stay in the folder the tests run in (screenshots/cxcontrols).

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace CXControlsTest {

inline QImage Shoot(QWidget* widget, const std::string& name) {
    const auto shots = std::filesystem::current_path() / "screenshots" / "cxcontrols";
    std::filesystem::create_directories(shots);
    const QImage image = widget->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((shots / (name + ".png")).string()))) << name;
    return image;
}

} // namespace CXControlsTest
