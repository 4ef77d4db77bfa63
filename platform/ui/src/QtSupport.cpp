/*
 * Starts Qt's GUI application when the process has none, and rebuilds our paths element by element
 * as Qt painter paths.
 */
#include "QtSupport.h"

#include <QGuiApplication>

#include <cstdlib>
#include <mutex>

namespace ui::qt {

void ensureGui() {
    if (QGuiApplication::instance()) return;
    // Static because QGuiApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "zyr";
    static char* argv[] = {name, nullptr};
    // A platform already chosen in the environment is kept. This must be set before the
    // application is constructed, which reads it.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Leaked on purpose: it lives as long as the process.
    new QGuiApplication(argc, argv);
}

QPainterPath toQt(const Path& p) {
    QPainterPath q;
    for (const auto& e : p.elements()) {
        switch (e.op) {
            case Path::Op::Move: q.moveTo(toQt(e.p[0])); break;
            case Path::Op::Line: q.lineTo(toQt(e.p[0])); break;
            case Path::Op::Quad: q.quadTo(toQt(e.p[0]), toQt(e.p[1])); break;
            case Path::Op::Cubic: q.cubicTo(toQt(e.p[0]), toQt(e.p[1]), toQt(e.p[2])); break;
            case Path::Op::Close: q.closeSubpath(); break;
        }
    }
    return q;
}

}  // namespace ui::qt
