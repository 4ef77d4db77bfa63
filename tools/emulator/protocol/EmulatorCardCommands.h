#pragma once
// The standard-input commands that make files on the camera's card and list
// it (the rest of `card …` is the telemetry's):
//   card clip NAME SECONDS [WxH] [fps N] [sound|silent] [turn 0|90|180|270]
//   card photo NAME W H [orientation 1-8]
//   card files
//   card clip-cache DIR|off
// A made file is answered as the start lists the card's files ("emulator:
// card PATH N bytes md5 HEX"); `card files` answers one JSON line, an array
// of {"name": camera path, "size", "md5"} in card order; `card clip-cache`
// answers "emulator: card clips kept in DIR" (or "made each time"). A bad line answers
// "emulator: card … needs …" and changes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

class EmulatorCard;

extern const char* const kCardFileHelp;

// The answer when `words` (after "card") are one of these commands; nullopt
// when not. `card` may be null (no card files).
std::optional<std::string> performCardFileCommand(EmulatorCard* card, const std::vector<std::string_view>& words);

}  // namespace emulator
