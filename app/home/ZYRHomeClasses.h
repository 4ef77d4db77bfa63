#pragma once
// Registers the home screen's view classes under their names in the layout
// loader's class registry (idempotent; the root controller does it first).

void ZYRRegisterHomeClasses();
