#pragma once
// Downloads go into the phone's photo library: with its access restricted
// or denied the pilot is told so and nothing is downloaded.

// True when the library may be written; otherwise shows the alert and answers false.
bool ZYRPlaybackCheckLibraryAccess();
