#pragma once
// Registers the controller and view classes of the record screens with the
// class registry, so the user centre's storyboards can name them (idempotent).
void ZYRRegisterRecordScreenClasses();
