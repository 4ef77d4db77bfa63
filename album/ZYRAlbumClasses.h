#pragma once
// Registers the album's view classes and its controller, which the user
// centre's storyboards name (idempotent).

void ZYRRegisterAlbumClasses();
