// The run pane tests' screenshots, kept out of the fixture's header so its includers need no widget headers.

#include "ui/instrument/tests/run/RunPaneFixture.h"

#include <QWidget>

namespace RunPaneTests {

void Shoot(UiKit::TWinControl* control, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "runpane";
    std::filesystem::create_directories(shots);
    QWidget* w = control->Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->grab().save(QString::fromStdString((shots / (name + ".png")).string()))) << name;
}

} // namespace RunPaneTests
