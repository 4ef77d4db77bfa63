/*
 * Holds the labels that the kernel's edit methods pass to the undo history when they commit a
 * step. The history sets the label on the undo manager while the step is open and reads it back
 * after an undo or redo to tell the observers. Being inline constexpr, the constants can be
 * included in several source files without clashing definitions.
 */
#pragma once
// The names of the undo steps, one per kind of committed edit. They are
// labels only: nothing compares them; observers get them with an undo or redo.

namespace veundoaction {

// Also names the step of changed track levels, since those are committed as a save of the project.
inline constexpr const char* kSaveProject = "SAVE_PROJECT";

inline constexpr const char* kVideoAppendFilmSections = "VIDEO_APPENT_FILM_SECTIONS";
inline constexpr const char* kVideoRemoveFilmSections = "VIDEO_REMOVE_FILM_SECTIONS";
// Shared by a direct move and by the commit of moves made in memory beforehand.
inline constexpr const char* kVideoMoveSegment = "VIDEO_MOVE_SEGMENT";
inline constexpr const char* kVideoSegmentToLatest = "VIDEO_SEGMENT_TO_LATEST";
inline constexpr const char* kVideoChangeFilmSection = "VIDEO_CHANGE_FILM_SECTION";
inline constexpr const char* kVideoSplitSegment = "VIDEO_SPLIT_SEGMENT";
inline constexpr const char* kVideoChangeVolume = "VIDEO_CHANGE_VOLUME";
inline constexpr const char* kVideoChangeSilentProperty = "VIDEO_CHANGE_SILENT_PROPERTY";

inline constexpr const char* kTextAppendWithStyle = "TEXT_APPENT_WITH_STYLE";
inline constexpr const char* kTextAppendWithStyleAndText = "TEXT_APPENT_WITH_STYLE_AND_TEXT";
inline constexpr const char* kTextMove = "TEXT_MOVE";
inline constexpr const char* kTextChange = "TEXT_CHANGE";
inline constexpr const char* kTextRemoveSegment = "TEXT_REMOVE_SEGMENT";
// Also the name of a transition style change.
inline constexpr const char* kTextUpdateSegment = "TEXT_UPDATE_SEGMENT";

inline constexpr const char* kMusicAdd = "MUSIC_ADD";
inline constexpr const char* kMusicRemove = "MUSIC_REMOVE";
inline constexpr const char* kMusicMove = "MUSIC_MOVE";
inline constexpr const char* kMusicChange = "MUSIC_CHANGE";
inline constexpr const char* kMusicSplit = "MUSIC_SPLIT";
inline constexpr const char* kMusicChangeVolume = "MUSIC_CHANGE_VOLUME";
inline constexpr const char* kMusicChangeSilentProperty = "MUSIC_CHANGE_SILENT_PROPERTY";

inline constexpr const char* kAppendPIP = "APPEND_PIP";
inline constexpr const char* kChangePIP = "CHANGE_PIP";
// Covers a new position, window scale or visible rectangle as well as a new style.
inline constexpr const char* kChangePIPStyle = "CHANGE_PIP_STYLE";
inline constexpr const char* kRemovePIP = "REMOVE_PIP";
inline constexpr const char* kSplitPIP = "SPLIT_PIP";
inline constexpr const char* kPIPMove = "PIP_MOVE";

}  // namespace veundoaction
