#pragma once
// Registers the map views that layouts name under their names in the layout
// loader's class registry (idempotent).

void ZYRRegisterMapClasses();
