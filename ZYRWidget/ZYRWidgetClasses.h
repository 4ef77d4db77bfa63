#pragma once
// Registers the kit's classes under their names in the layout loader's class
// registry (idempotent; every ZYRView does it before it loads a layout).

void registerZYRWidgetClasses();
