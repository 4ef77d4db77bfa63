#pragma once
// Registers the remote-controller panels under their names in the layout
// loader's class registry (idempotent).

void ZYRRegisterRemotePanelClasses();
