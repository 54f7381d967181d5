/*
 * Grabs a widget into an image and saves it as a PNG below the current folder; a failed save fails
 * the running test without stopping it.
 */
#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace CXControlsTest {

void Shoot(QWidget* widget, const std::string& name) {
    const auto shots = std::filesystem::current_path() / "screenshots" / "cxcontrols";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString((shots / (name + ".png")).string()))) << name;
}

} // namespace CXControlsTest
