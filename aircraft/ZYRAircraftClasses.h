#pragma once
// Registers the aircraft views that layouts name under their names in the
// layout loader's class registry (idempotent).

void ZYRRegisterAircraftClasses();
