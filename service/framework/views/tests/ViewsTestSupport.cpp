#include "service/framework/views/tests/ViewsTestSupport.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace ViewsTest {

void Shot(UiKit::TControl& control, const char* name) {
    QDir().mkpath(QStringLiteral("screenshots/framework"));
    control.Widget()->grab().save(QStringLiteral("screenshots/framework/%1.png").arg(QString::fromLatin1(name)));
}

void Pump() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        Core::processPending();
    }
}

} // namespace ViewsTest
