#pragma once
// The tests' screenshots stay in the folder the tests run in (screenshots/cuicontrols).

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

} // namespace CUIControlsTest
