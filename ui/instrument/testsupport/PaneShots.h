#pragma once
// The panes' screenshots, kept in the build folder (screenshots/instrumentpanes). On a real display
// (TN_PANES_SHOTS names a folder) the screen is photographed too, once the window has drawn itself.

#include "platform/ui/uikit/Controls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace PaneShots {

inline void Shot(UiKit::TControl* control, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "instrumentpanes";
    std::filesystem::create_directories(folder);
    control->Widget()->show();
    QImage image = control->Widget()->grab().toImage();
    EXPECT_GT(image.width(), 0);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    if (const char* shots = std::getenv("TN_PANES_SHOTS"); shots && *shots) {
        // The window is mapped and painted by Qt's own event loop.
        QElapsedTimer drawn;
        drawn.start();
        while (drawn.elapsed() < 800)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const std::string command = "import -window root '" + std::string(shots) + "/" + name + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

} // namespace PaneShots
