#pragma once
// Registers the flight screen's view classes under their names in the layout
// loader's class registry (idempotent), so that layouts and storyboards can
// name them; the executable does it before the first screen loads.

void ZYRRegisterFlightClasses();
