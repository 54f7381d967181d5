#pragma once
// The tests' screenshots stay in the folder the tests run in (screenshots/cxcontrols).

#include <string>

class QWidget;

namespace CXControlsTest {

// Saves a picture of the widget for a person to look at.
void Shoot(QWidget* widget, const std::string& name);

} // namespace CXControlsTest
