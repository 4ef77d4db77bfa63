#pragma once
// Registers the camera's view classes that layouts name (once).
void ZYRRegisterCameraClasses();
