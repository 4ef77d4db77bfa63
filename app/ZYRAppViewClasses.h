#pragma once
// The application's own view classes, registered for layouts by class name
// (as registerZYRWidgetClasses does for the kit). Idempotent; call before
// loading a layout that names them.
void registerZYRAppViewClasses();
