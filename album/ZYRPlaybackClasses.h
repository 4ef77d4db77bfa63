#pragma once
// Registers the playback screen's view classes that its layouts name.

void ZYRRegisterPlaybackClasses();
