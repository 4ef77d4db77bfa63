/*
 * Turns a script's text into steps and plays them against a ZYRScriptHost. Parsing stops at the
 * first bad line and names it. The runner is a chain of one-shot timers: scheduleNext() finds the
 * next action and sets a timer, fire() carries it out or polls a conditional wait, and
 * scheduleNext() follows again. step_, action_ and stepStart_ hold the place in the script, and
 * cursors hold the place in the log. A run ends through host_.finish(), after the last step, a
 * failed step or the deadline, with finished_ set beforehand.
 */
#include "app/ZYRScriptDriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "fnd/Files.h"
#include "fnd/Format.h"

namespace {

// A row ties the word in the script to its step and to the usage quoted in errors. A new verb also
// needs its arguments handled in parseScriptLine and its place in actionCount, duration and
// runAction.
struct ScriptVerbInfo {
    const char* name;
    ZYRScriptStep::Verb verb;
    const char* usage;
};
constexpr ScriptVerbInfo kScriptVerbs[] = {
    {"wait", ZYRScriptStep::Verb::Wait, "wait SECONDS"},
    {"tap", ZYRScriptStep::Verb::Tap, "tap X Y"},
    {"long-press", ZYRScriptStep::Verb::LongPress, "long-press X Y SECONDS"},
    {"drag", ZYRScriptStep::Verb::Drag, "drag X1 Y1 X2 Y2 SECONDS"},
    {"pinch", ZYRScriptStep::Verb::Pinch, "pinch X Y SCALE SECONDS"},
    {"press-drag", ZYRScriptStep::Verb::PressDrag, "press-drag X1 Y1 X2 Y2 HOLD SECONDS"},
    {"type", ZYRScriptStep::Verb::Type, "type TEXT"},
    {"key", ZYRScriptStep::Verb::Key, "key return|backspace"},
    {"emulator", ZYRScriptStep::Verb::Emulator, "emulator COMMAND"},
    {"web", ZYRScriptStep::Verb::Web, "web COMMAND"},
    {"screenshot", ZYRScriptStep::Verb::Screenshot, "screenshot PATH"},
    {"dump", ZYRScriptStep::Verb::Dump, "dump PATH"},
    {"quit", ZYRScriptStep::Verb::Quit, "quit"},
    {"timeout", ZYRScriptStep::Verb::Timeout, "timeout SECONDS"},
    {"wait-for", ZYRScriptStep::Verb::WaitFor, "wait-for text|view|image|id VALUE"},
    {"wait-gone", ZYRScriptStep::Verb::WaitGone, "wait-gone text|view|image|id VALUE"},
    {"wait-log", ZYRScriptStep::Verb::WaitLog, "wait-log TEXT"},
    {"wait-emulator", ZYRScriptStep::Verb::WaitEmulator, "wait-emulator TEXT"},
    {"wait-web", ZYRScriptStep::Verb::WaitWeb, "wait-web TEXT"},
};

struct ScriptTargetName {
    const char* name;
    ZYRScriptTarget target;
};
// Read both ways: the parser goes from name to target, and targetName() from target to name for
// the messages.
constexpr ScriptTargetName kScriptTargets[] = {
    {"text", ZYRScriptTarget::Text},
    {"text-ending", ZYRScriptTarget::TextEnding},
    {"text-containing", ZYRScriptTarget::TextContaining},
    {"view", ZYRScriptTarget::View},
    {"image", ZYRScriptTarget::Image},
    {"id", ZYRScriptTarget::Id},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words are views into s and not copies. parseScriptLine relies on this to find a word's place
// in its line.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !isBlank(s[j])) ++j;
        // Blanks at the end of the text leave j equal to i, and no empty word is added.
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

std::optional<double> parseNumber(std::string_view word) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The whole word must be used up, so "1.5s" is refused. "inf" and "nan" are numbers to
    // from_chars, which is why the finite test is needed.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// One line's step, or the reason it is bad.
std::optional<ZYRScriptStep> parseScriptLine(std::string_view line, const ZYRScriptParseOptions& options,
                                             std::string& reason) {
    using Verb = ZYRScriptStep::Verb;
    // The caller skips blank lines, so there is at least one word: words[0] is valid and
    // words.size() - 1 below cannot wrap.
    auto words = splitWords(line);
    const ScriptVerbInfo* info = nullptr;
    for (auto& v : kScriptVerbs)
        if (words[0] == v.name) info = &v;
    if (!info) {
        reason = fnd::format("unknown step \"%@\"", fnd::printable(std::string(words[0])));
        return std::nullopt;
    }
    ZYRScriptStep step;
    step.verb = info->verb;
    const std::string usage = fnd::format("(%@)", info->usage);
    // The rest of the line after the verb and one blank, for the text steps.
    std::string_view rest = line.substr(line.find(words[0]) + words[0].size());
    // Only the one separating blank goes; further ones belong to the text of `type`.
    if (!rest.empty()) rest.remove_prefix(1);

    // From the given word to the end of the line, trailing blanks dropped.
    auto fromWord = [&](std::size_t i) {
        // Both pointers lie in the same line, so their difference is the length from word i to the
        // line's end.
        std::string_view t(words[i].data(), static_cast<std::size_t>(rest.data() + rest.size() - words[i].data()));
        while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
        return std::string(t);
    };
    const bool needsEmulator = info->verb == Verb::Emulator || info->verb == Verb::WaitEmulator;
    // Refused while parsing, so the script fails before its first step and not halfway through.
    if (needsEmulator && !options.emulatorAvailable) {
        reason = "no device emulator to send to (--no-emulator)";
        return std::nullopt;
    }
    const bool needsWebFakes = info->verb == Verb::Web || info->verb == Verb::WaitWeb;
    if (needsWebFakes && !options.webFakesAvailable) {
        reason = "no web fakes to send to (they run with --web-fakes)";
        return std::nullopt;
    }
    if (info->verb == Verb::Type || info->verb == Verb::Emulator || info->verb == Verb::Web ||
        info->verb == Verb::WaitLog || info->verb == Verb::WaitEmulator || info->verb == Verb::WaitWeb) {
        if (words.size() < 2) {
            const bool command = info->verb == Verb::Emulator || info->verb == Verb::Web;
            reason = fnd::format("%@ needs %@ %@", info->name, command ? "a command" : "text", usage);
            return std::nullopt;
        }
        // `type` keeps the blanks: "type  a " with two blanks before the letter types " a ", while
        // "web  a " sends "a".
        step.text = info->verb == Verb::Type ? std::string(rest) : fromWord(1);
        return step;
    }
    if (info->verb == Verb::WaitFor || info->verb == Verb::WaitGone) {
        if (words.size() < 3) {
            reason = fnd::format("%@ needs what to look for and its value %@", info->name, usage);
            return std::nullopt;
        }
        const ScriptTargetName* target = nullptr;
        for (auto& t : kScriptTargets)
            if (words[1] == t.name) target = &t;
        if (!target) {
            reason = fnd::format("\"%@\" is not text, view, image or id %@", fnd::printable(std::string(words[1])), usage);
            return std::nullopt;
        }
        step.target = target->target;
        step.text = fromWord(2);
        return step;
    }

    // How many numbers the verb takes, with the durations last among them. A verb that takes
    // neither numbers nor a word, such as `quit`, stays at 0 and accepts no argument.
    std::size_t numbers = 0;
    std::size_t durations = 0;  // the last of the numbers that are durations
    bool wordArgument = false;
    switch (info->verb) {
        case Verb::Wait:
        case Verb::Timeout: numbers = 1, durations = 1; break;
        case Verb::Tap: numbers = 2; break;
        case Verb::LongPress: numbers = 3, durations = 1; break;
        case Verb::Pinch: numbers = 4, durations = 1; break;
        case Verb::Drag: numbers = 5, durations = 1; break;
        case Verb::PressDrag: numbers = 6, durations = 2; break;
        case Verb::Key:
        case Verb::Screenshot:
        case Verb::Dump: wordArgument = true; break;
        default: break;
    }
    const std::size_t wanted = wordArgument ? 1 : numbers;
    if (words.size() - 1 < wanted) {
        reason = fnd::format("%@ needs %@ argument%@ %@", info->name, static_cast<long>(wanted), wanted == 1 ? "" : "s", usage);
        return std::nullopt;
    }
    if (words.size() - 1 > wanted) {
        // Names the first word too many: "tap 1 2 3" wants 2, so words[3] is quoted.
        reason = fnd::format("too many arguments: \"%@\" %@", fnd::printable(std::string(words[wanted + 1])), usage);
        return std::nullopt;
    }
    if (wordArgument) {
        step.text = std::string(words[1]);
        if (info->verb == Verb::Key && step.text != "return" && step.text != "backspace") {
            reason = fnd::format("unknown key \"%@\" %@", fnd::printable(step.text), usage);
            return std::nullopt;
        }
        return step;
    }
    std::vector<double> values;
    for (std::size_t i = 1; i <= numbers; ++i) {
        auto v = parseNumber(words[i]);
        if (!v) {
            reason = fnd::format("\"%@\" is not a number %@", fnd::printable(std::string(words[i])), usage);
            return std::nullopt;
        }
        values.push_back(*v);
    }
    // Goes over the durations at the end of the numbers. For press-drag that is from 6 - 2 = 4, so
    // values[4] and values[5], the hold and the movement. values[i] came from words[i + 1], since
    // word 0 is the verb.
    for (std::size_t i = numbers - durations; i < numbers; ++i) {
        if (values[i] < 0) {
            reason = fnd::format("the duration %@ is negative %@", std::string(words[i + 1]), usage);
            return std::nullopt;
        }
        if (values[i] > kMaxScriptStepSeconds) {
            reason = fnd::format("the duration %@ is over %@ seconds", std::string(words[i + 1]),
                                 static_cast<long>(kMaxScriptStepSeconds));
            return std::nullopt;
        }
    }
    if (durations > 0) step.seconds = values.back();
    if (numbers >= 2) step.x1 = values[0], step.y1 = values[1];
    if (info->verb == Verb::Drag || info->verb == Verb::PressDrag) step.x2 = values[2], step.y2 = values[3];
    if (info->verb == Verb::PressDrag) {
        step.hold = values[4];
        // Each of the two is within the limit by now, but the step lasts for both together.
        if (step.hold + step.seconds > kMaxScriptStepSeconds) {
            reason = fnd::format("the durations %@ and %@ together are over %@ seconds", std::string(words[5]),
                                 std::string(words[6]), static_cast<long>(kMaxScriptStepSeconds));
            return std::nullopt;
        }
    }
    if (info->verb == Verb::Pinch) {
        step.scale = values[2];
        if (!(step.scale > 0)) {
            reason = fnd::format("the scale %@ is not above 0 %@", std::string(words[3]), usage);
            return std::nullopt;
        }
        // The fingers at the end must be points still (a huge scale would put them at infinity).
        const double half = ZYRScriptRunner::kPinchSpan / 2 * step.scale;
        // Testing x is enough: the fingers lie level, so y stays the finite number that was
        // parsed.
        if (!std::isfinite(step.x1 - half) || !std::isfinite(step.x1 + half)) {
            reason = fnd::format("the scale %@ puts the fingers out of range %@", std::string(words[3]), usage);
            return std::nullopt;
        }
    }
    return step;
}

}  // namespace

std::optional<std::vector<ZYRScriptStep>> ZYRParseScript(std::string_view text, const std::string& fileName,
                                                         const ZYRScriptParseOptions& options, std::string* error) {
    std::vector<ZYRScriptStep> steps;
    int lineNumber = 0;
    // The limit for conditional waits until a `timeout` line changes it. It is written into each
    // such step while parsing, so the runner needs no state for it.
    double waitTimeout = kDefaultScriptWaitSeconds;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline. When it has one, start reaches the end of the text
        // and no extra empty line is counted.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Files with CRLF line ends parse the same as those with plain newlines.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fail = [&](const std::string& reason) {
            if (error) *error = fnd::format("%@:%@: %@", fileName, static_cast<long>(lineNumber), reason);
            return std::nullopt;
        };
        if (line.find('\0') != std::string_view::npos) return fail("the line holds a NUL byte");
        auto first = std::find_if_not(line.begin(), line.end(), isBlank);
        // Skipped lines have been counted already, so messages give the number an editor shows. A
        // # starts a comment only as the first character after the blanks; "type #a" types it.
        if (first == line.end() || *first == '#') continue;
        line.remove_prefix(static_cast<std::size_t>(first - line.begin()));
        std::string reason;
        auto step = parseScriptLine(line, options, reason);
        if (!step) return fail(reason);
        step->line = lineNumber;
        step->source = std::string(line);
        while (!step->source.empty() && isBlank(step->source.back())) step->source.pop_back();
        // A `timeout` holds for the waits below it until the next one. With "timeout 5" between
        // two wait-for lines, the first keeps the limit from before and the second gets 5 s.
        if (step->verb == ZYRScriptStep::Verb::Timeout) waitTimeout = step->seconds;
        if (step->isConditionalWait()) step->seconds = waitTimeout;
        steps.push_back(std::move(*step));
    }
    return steps;
}

std::optional<std::vector<ZYRScriptStep>> ZYRLoadScript(const std::string& path, const ZYRScriptParseOptions& options,
                                                        std::string* error) {
    // Never more than the cap is read, and nothing that is not a regular file
    // (a device never ends, a FIFO without a writer would wait for ever).
    fnd::files::ReadFailure failure{};
    auto data = fnd::files::readRegularFile(path, kMaxScriptBytes, &failure);
    if (!data) {
        if (error) {
            switch (failure) {
            case fnd::files::ReadFailure::notRegular: *error = fnd::format("%@: not a regular file", path); break;
            case fnd::files::ReadFailure::tooLarge:
                *error = fnd::format("%@: the script is larger than %@ bytes", path, static_cast<long>(kMaxScriptBytes));
                break;
            case fnd::files::ReadFailure::cannotOpen: *error = fnd::format("%@: cannot read the script", path); break;
            }
        }
        return std::nullopt;
    }
    return ZYRParseScript(std::string_view(reinterpret_cast<const char*>(data->bytes()), data->size()), path, options,
                          error);
}

// ---------------------------------------------------------------- the runner

ZYRScriptRunner::ZYRScriptRunner(std::vector<ZYRScriptStep> steps, std::string fileName, ZYRScriptHost& host)
    : steps_(std::move(steps)), fileName_(std::move(fileName)), host_(host) {}

ZYRScriptRunner::~ZYRScriptRunner() {
    // The timers' callbacks capture this, so neither timer may outlive the runner.
    if (timer_) timer_->invalidate();
    if (deadlineTimer_) deadlineTimer_->invalidate();
}

namespace {
// The moves between press and release: one per kDragStepSeconds, rounded up, and at least 1, so
// that a drag of 0 s still reaches its end. The small subtraction keeps a quotient like
// 10.0000000000002, which is 10 but for rounding, from becoming 11.
int dragMoves(const ZYRScriptStep& s) {
    return std::max(1, static_cast<int>(std::ceil(s.seconds / ZYRScriptRunner::kDragStepSeconds - 1e-9)));
}

// The emulator's answer to `state`: one JSON line, as it prints it or as the console relays it.
bool isStateLine(std::string_view line) {
    constexpr std::string_view kPrefix = "emulator: ";
    if (line.substr(0, kPrefix.size()) == kPrefix) line.remove_prefix(kPrefix.size());
    // An opening brace is enough to tell an answer from other output; the JSON itself is not
    // parsed.
    return !line.empty() && line.front() == '{';
}

// Every line of the web fakes begins so.
bool isWebFakesLine(std::string_view line) { return line.starts_with("web-fakes: "); }

// A line quoted in a message, cut to a readable length.
std::string inQuotes(const std::string& line) {
    constexpr std::size_t kMax = 300;
    std::string s = fnd::printable(line.size() > kMax ? line.substr(0, kMax) + "…" : line);
    return "\"" + s + "\"";
}

const char* targetName(ZYRScriptTarget t) {
    for (const auto& n : kScriptTargets)
        if (n.target == t) return n.name;
    return "text";
}
}  // namespace

// How many actions a step is split into; scheduleNext() leaves the step once action_ reaches this.
// A drag with 5 moves has 7: action 0 presses, 1 to 5 move and 6 releases. With 0 a `timeout` is
// passed over at once, its value having been used by the parser.
int ZYRScriptRunner::actionCount(const ZYRScriptStep& s) {
    using Verb = ZYRScriptStep::Verb;
    switch (s.verb) {
        case Verb::Tap:
        case Verb::LongPress: return 2;              // press, release
        case Verb::Drag:
        case Verb::Pinch:
        case Verb::PressDrag: return dragMoves(s) + 2;  // press, the moves, release
        case Verb::Quit:
        case Verb::Timeout: return 0;
        default: return 1;                           // a wait-… is one action: done when met
    }
}

// The planned length of a step, from which the start of the next one follows. Steps that are done
// as soon as they run take 0.
fnd::Micros ZYRScriptRunner::duration(const ZYRScriptStep& s) {
    using Verb = ZYRScriptStep::Verb;
    switch (s.verb) {
        case Verb::Tap: return fnd::secondsToMicros(kTapSeconds);
        case Verb::Wait:
        case Verb::LongPress:
        case Verb::Drag:
        case Verb::Pinch: return fnd::secondsToMicros(s.seconds);
        case Verb::PressDrag: return fnd::secondsToMicros(s.hold + s.seconds);
        default: return 0;  // a wait-… takes what it takes: the next step starts when it is met
    }
}

// When an action is due, counted from the start of its step. A press-drag with a hold of 1 s and 2
// s of movement in 4 moves presses at 0, moves at 1.5, 2, 2.5 and 3 s, and releases at 3 s.
fnd::Micros ZYRScriptRunner::actionOffset(const ZYRScriptStep& s, int action) {
    using Verb = ZYRScriptStep::Verb;
    if (s.verb == Verb::Wait) return duration(s);  // its one action comes at its end
    const bool moves = s.verb == Verb::Drag || s.verb == Verb::Pinch || s.verb == Verb::PressDrag;
    if (moves && action > 0 && action <= dragMoves(s))
        return fnd::secondsToMicros(s.hold + s.seconds * action / dragMoves(s));  // a press-drag's after its hold
    return action == 0 ? 0 : duration(s);  // a press at the start, the release at the end
}

// Adds up the planned lengths, with conditional waits at their full limit, then a fixed margin and
// a share of the total. Steps of 10 s in all give 10 s + kDeadlineMarginSeconds + 10 s *
// kDeadlineMarginFactor.
fnd::Micros ZYRScriptRunner::deadline() const {
    fnd::Micros total = 0;
    for (const auto& s : steps_) total += s.isConditionalWait() ? fnd::secondsToMicros(s.seconds) : duration(s);
    return total + fnd::secondsToMicros(kDeadlineMarginSeconds) + static_cast<fnd::Micros>(total * kDeadlineMarginFactor);
}

std::string ZYRScriptRunner::currentStep() const {
    // There is no step to name before the start and after the end, so the text is empty then.
    if (!started_ || finished_ || step_ >= steps_.size()) return {};
    const auto& s = steps_[step_];
    return fnd::format("%@:%@: %@", fileName_, static_cast<long>(s.line), s.source);
}

// Does one action and returns false, with the reason in error, when the host could not do it. A
// plain `wait` has nothing left to do here, because its timer fires at its end, and the
// conditional waits go through poll() instead.
bool ZYRScriptRunner::runAction(const ZYRScriptStep& s, int action, std::string* error) {
    using Verb = ZYRScriptStep::Verb;
    switch (s.verb) {
        case Verb::Wait:
        case Verb::Timeout:
        case Verb::Quit:
        case Verb::WaitFor:
        case Verb::WaitGone:
        case Verb::WaitLog:
        case Verb::WaitEmulator:
        case Verb::WaitWeb: return true;
        case Verb::Tap:
        case Verb::LongPress:
            action == 0 ? host_.press(s.x1, s.y1, 0) : host_.release(s.x1, s.y1, 0);
            return true;
        case Verb::Drag:
        case Verb::PressDrag: {
            const int moves = dragMoves(s);
            if (action == 0) {
                host_.press(s.x1, s.y1, 0);
            } else if (action <= moves) {
                // Move k of n lands at k / n of the way, so the last one is at the end point: from
                // x 100 to 200 in 4 moves it goes through 125, 150, 175 and 200.
                const double f = static_cast<double>(action) / moves;
                host_.move(s.x1 + (s.x2 - s.x1) * f, s.y1 + (s.y2 - s.y1) * f, 0);
            } else {
                host_.release(s.x2, s.y2, 0);
            }
            return true;
        }
        case Verb::Pinch: {
            // Two level fingers about (x1, y1), their spread going from kPinchSpan to scale times it
            // (the release where the last move left them).
            const int moves = dragMoves(s);
            // The release is action moves + 1, and the cap keeps its fraction at 1.
            const double f = std::min(1.0, static_cast<double>(action) / moves);
            // Half the distance between the fingers, growing evenly. At scale 3 and halfway, the
            // factor is 1 + 2 * 0.5 = 2, so they are twice as far apart as at the press.
            const double half = kPinchSpan / 2 * (1 + (s.scale - 1) * f);
            if (action == 0) {
                host_.press(s.x1 - half, s.y1, 0);
                host_.press(s.x1 + half, s.y1, 1);
            } else if (action <= moves) {
                host_.move(s.x1 - half, s.y1, 0);
                host_.move(s.x1 + half, s.y1, 1);
            } else {
                host_.release(s.x1 - half, s.y1, 0);
                host_.release(s.x1 + half, s.y1, 1);
            }
            return true;
        }
        case Verb::Type: host_.typeText(s.text); return true;
        case Verb::Key:
            s.text == "return" ? host_.typeReturn() : host_.typeBackspace();
            return true;
        case Verb::Emulator: return host_.sendToEmulator(s.text, error);
        case Verb::Web:
            // Its answer is looked for from here on, however soon it comes.
            webCursor_ = host_.logLineCount();
            return host_.sendToWebFakes(s.text, error);
        case Verb::Screenshot: return host_.screenshot(s.text, error);
        case Verb::Dump: return host_.dump(s.text, error);
    }
    return true;
}

void ZYRScriptRunner::start() {
    step_ = 0;
    action_ = 0;
    stepStart_ = 0;
    polls_ = 0;
    finished_ = false;
    started_ = true;
    // The steps' times are offsets from this moment, so stepStart_ begins at 0.
    startTime_ = fnd::Clock::current().now();
    if (deadlineTimer_) deadlineTimer_->invalidate();
    deadlineTimer_ = fnd::Timer::scheduled(fnd::microsToSeconds(deadline()), false,
                                           [this](fnd::Timer&) { deadlinePassed(); }, true);
    // A script without steps ends in this call, so host_.finish() may run before start() returns.
    scheduleNext();
}

void ZYRScriptRunner::schedule(fnd::Micros at) {
    // A time already past becomes a wait of 0: a late action is carried out as soon as possible
    // and not skipped.
    const fnd::Micros wait = std::max<fnd::Micros>(0, at - fnd::Clock::current().now());
    // Common modes: a touch that tracks a control puts the loop in its tracking mode.
    timer_ = fnd::Timer::scheduled(fnd::microsToSeconds(wait), false, [this](fnd::Timer&) { fire(); }, true);
}

// Moves past finished steps, then either ends the run or sets the timer for the next action. It
// must follow each completed action, since nothing else keeps the script going.
void ZYRScriptRunner::scheduleNext() {
    // Past the steps that are done; `quit` ends here like the end of the file.
    while (step_ < steps_.size() && action_ >= actionCount(steps_[step_])) {
        // `quit` has no actions, so the loop would walk over it; the break leaves step_ on it for
        // the test below.
        if (steps_[step_].verb == ZYRScriptStep::Verb::Quit) break;
        // A step that ran late (a busy main loop) moves the ones after it: a wait is never cut short.
        stepStart_ = std::max(stepStart_ + duration(steps_[step_]), fnd::Clock::current().now() - startTime_);
        ++step_;
        action_ = 0;
        polls_ = 0;
    }
    if (step_ >= steps_.size() || steps_[step_].verb == ZYRScriptStep::Verb::Quit) {
        finished_ = true;
        // Stopped here, or it could still come due while the application is shutting down.
        if (deadlineTimer_) deadlineTimer_->invalidate();
        host_.finish(0, {});
        return;
    }
    const ZYRScriptStep& s = steps_[step_];
    // A wait-… looks at once, then every kPollSeconds.
    if (s.isConditionalWait()) return schedule(fnd::Clock::current().now());
    schedule(startTime_ + stepStart_ + actionOffset(s, action_));
}

// Runs when the timer comes due. A conditional wait is looked at and, if not met, scheduled again;
// another step does one action and hands over to scheduleNext().
void ZYRScriptRunner::fire() {
    const ZYRScriptStep& s = steps_[step_];
    if (s.isConditionalWait()) {
        if (!poll(s)) {
            if (!finished_) schedule(fnd::Clock::current().now() + fnd::secondsToMicros(kPollSeconds));
            return;
        }
        // poll() also returns true when the wait has failed and the run is over. Going on then
        // would play further steps after finish().
        if (finished_) return;
        // A conditional wait counts as one action, so 1 marks it as done for scheduleNext().
        action_ = 1;
        return scheduleNext();
    }
    std::string error;
    // The planned time is passed on and not the present one, so a drag's touches keep the script's
    // spacing when the timer fires late.
    host_.setTouchTime(startTime_ + stepStart_ + actionOffset(s, action_));
    // runAction gets the old number, and action_ already points at the next action when
    // scheduleNext() reads it.
    if (!runAction(s, action_++, &error)) return fail(s, error, false);
    scheduleNext();
}

// Searches the log from scanned_ on for a line of the given kind that holds the text, and returns
// its number or -1. scanned_ moves past what was read, so the next poll sees only newer lines. The
// latest line of that kind goes to last, for the failure message.
std::int64_t ZYRScriptRunner::scanLog(const std::string& text, LogKind kind, std::string* last) {
    const std::uint64_t count = host_.logLineCount();
    for (; scanned_ < count; ++scanned_) {
        auto line = host_.logLine(scanned_);
        // A line that the host has dropped from its log in the meantime gives no value and is
        // passed over.
        if (!line || (kind == LogKind::EmulatorState && !isStateLine(*line)) ||
            (kind == LogKind::WebFakes && !isWebFakesLine(*line)))
            continue;
        if (last) *last = *line;
        // Returns the number of the match and leaves scanned_ on the line after it.
        if (line->find(text) != std::string::npos) return static_cast<std::int64_t>(scanned_++);
    }
    return -1;
}

// Looks once for what a conditional wait is after. False asks for another look later; true means
// that it is met, or that it has failed and fail() has set finished_.
bool ZYRScriptRunner::poll(const ZYRScriptStep& s) {
    using Verb = ZYRScriptStep::Verb;
    const fnd::Micros now = fnd::Clock::current().now();
    // scheduleNext() clears polls_ for each step, so this resets what the wait before it left
    // behind, on the first look only.
    if (polls_++ == 0) {
        lastSeen_.clear();
        // wait-log goes on after the line the last one matched, wait-web from its cursor;
        // wait-emulator reads the answers to come.
        scanned_ = s.verb == Verb::WaitLog   ? logCursor_
                   : s.verb == Verb::WaitWeb ? webCursor_
                                             : host_.logLineCount();
        lastStateAsk_ = -1;
        foundAt_ = -1;
    }
    bool met = false;
    switch (s.verb) {
        case Verb::WaitFor:
        case Verb::WaitGone: {
            // Once found (or gone), the animations of its coming (or going) are given time to end.
            const auto sight = host_.look(s.target, s.text);
            // For wait-for this holds when a match is visible, for wait-gone when none is.
            const bool there = sight.shown == (s.verb == Verb::WaitFor);
            if (there && foundAt_ < 0) foundAt_ = now;
            // An animation is waited for up to kSettleSeconds from the first sighting, so one that
            // never ends does not hold up the script. This return comes before the time limit is
            // tested, so the settling may go past that limit.
            if (there && sight.moving && now - foundAt_ < fnd::secondsToMicros(kSettleSeconds)) return false;
            // Once seen it counts, even when it went again while it moved (a spinner shown briefly).
            met = foundAt_ >= 0;
            break;
        }
        case Verb::WaitLog: {
            const std::int64_t at = scanLog(s.text, LogKind::Any, &lastSeen_);
            // The cursor goes past the match, so two equal wait-log steps in a row need two
            // separate lines.
            if (at >= 0) logCursor_ = static_cast<std::uint64_t>(at) + 1;
            met = at >= 0;
            break;
        }
        case Verb::WaitWeb: {
            const std::int64_t at = scanLog(s.text, LogKind::WebFakes, &lastSeen_);
            // Likewise a second wait-web after the same command looks only beyond this match; the
            // next `web` step sets the cursor anew.
            if (at >= 0) webCursor_ = static_cast<std::uint64_t>(at) + 1;
            met = at >= 0;
            break;
        }
        case Verb::WaitEmulator: {
            met = scanLog(s.text, LogKind::EmulatorState, &lastSeen_) >= 0;
            // The first look starts at the log's end and has no answer to read, so it asks at once
            // and later polls read the reply. It asks again every kStateSeconds, because the state
            // may have changed since the last answer.
            if (!met && (lastStateAsk_ < 0 || now - lastStateAsk_ >= fnd::secondsToMicros(kStateSeconds))) {
                lastStateAsk_ = now;
                std::string error;
                if (!host_.sendToEmulator("state", &error)) {
                    fail(s, error, true);
                    return true;
                }
            }
            break;
        }
        default: met = true; break;
    }
    if (met) return true;
    // The limit counts from the start of the step and is tested after the look, so even a wait of
    // 0 s looks once.
    if (now - (startTime_ + stepStart_) < fnd::secondsToMicros(s.seconds)) return false;
    const std::string within = fnd::format("%@ s", s.seconds);
    switch (s.verb) {
        case Verb::WaitFor:
            fail(s, fnd::format("no visible view with %@ %@ within %@; shown: %@", targetName(s.target), inQuotes(s.text),
                                within, host_.describeScreen()),
                 true);
            break;
        case Verb::WaitGone:
            fail(s, fnd::format("a view with %@ %@ still shown after %@", targetName(s.target), inQuotes(s.text), within),
                 true);
            break;
        case Verb::WaitLog:
            fail(s, fnd::format("no console line holding %@ within %@; the last line: %@", inQuotes(s.text), within,
                                lastSeen_.empty() ? std::string("none") : inQuotes(lastSeen_)),
                 true);
            break;
        case Verb::WaitWeb:
            fail(s, fnd::format("no line of the web fakes holding %@ within %@; their last line: %@", inQuotes(s.text),
                                within, lastSeen_.empty() ? std::string("none") : inQuotes(lastSeen_)),
                 true);
            break;
        // The parser and the cases above leave only wait-emulator for this branch.
        default:
            fail(s, fnd::format("the emulator's state did not hold %@ within %@; its last state: %@", inQuotes(s.text),
                                within, lastSeen_.empty() ? std::string("none") : inQuotes(lastSeen_)),
                 true);
            break;
    }
    return true;
}

// Ends the run with code 1 at the given step. finished_ is set and both timers are stopped before
// the report is written, so no further step is played meanwhile. Failed waits ask for a report of
// the screen; failed actions give just their reason.
void ZYRScriptRunner::fail(const ZYRScriptStep& s, const std::string& reason, bool withReport) {
    finished_ = true;
    if (timer_) timer_->invalidate();
    if (deadlineTimer_) deadlineTimer_->invalidate();
    std::string message = fnd::format("%@:%@: %@", fileName_, static_cast<long>(s.line), reason);
    if (withReport) message += "\n" + host_.writeFailureReport(fileName_ + ".failed");
    host_.finish(1, message);
}

// Ends a run that has taken longer than all its limits and margins together. It is itself a timer
// on the run loop, so it helps only while that loop still turns.
void ZYRScriptRunner::deadlinePassed() {
    // Nothing is left to stop once the run has ended, and past the last step there would be no
    // step to name.
    if (finished_ || step_ >= steps_.size()) return;
    const ZYRScriptStep& s = steps_[step_];
    finished_ = true;
    if (timer_) timer_->invalidate();
    std::string message = fnd::format("%@:%@: the script did not end within its deadline of %@ s; it was on \"%@\"",
                                      fileName_, static_cast<long>(s.line), fnd::microsToSeconds(deadline()),
                                      fnd::printable(s.source));
    // The ending differs from the one in fail(), so the two kinds of report do not overwrite each
    // other.
    message += "\n" + host_.writeFailureReport(fileName_ + ".deadline");
    host_.finish(1, message);
}
