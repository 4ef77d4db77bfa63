#pragma once
// Resumable download of one URL into one file, on the HTTP engine's worker.
// Callbacks run on the main queue; the completion runs exactly once.
//
// - resume true with a partial file of S bytes sends "Range: bytes=S-"; a 206
//   whose Content-Range starts at S continues the file. A 200 to a ranged
//   request (or a 206 from elsewhere, or 416) truncates the file and starts
//   again: bytes are never appended to a stale prefix.
// - pause() stops the transfer and keeps the partial file; resume() continues
//   it with a Range request. cancel() ends with kErrorCancelled (-999), once;
//   the partial file stays (the owner deletes it if it wants).
// - A status outside 200-299 ends with kErrorBadStatus (the body is not
//   written); a file that cannot be opened or written ends with
//   kErrorCannotWrite; success means the whole body is in the file.
// - The request's timeout bounds each stall (no byte for that long), not the
//   whole download; its maxBodyBytes caps the whole file (kErrorTooLarge)
//   unless left at kDefaultMaxBodyBytes, which leaves files uncapped.
// - secureOnly is honoured as for send(). The method is always GET.
// - Progress comes as a rising fraction and, for who needs the reply's own
//   numbers, as bytes: what this reply wrote, the length it announced and
//   what the file held before it (0 once a whole body replaced the file).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Error.h"
#include "net/Http.h"

namespace net {

class Download {
public:
    virtual ~Download() = default;
    virtual void pause() = 0;              // stops; a later resume() continues with "Range: bytes=S-"
    virtual void resume() = 0;             // after pause(); otherwise nothing
    virtual void cancel() = 0;             // completion with kErrorCancelled (-999), once
    virtual bool isExecuting() const = 0;  // started and neither paused nor ended
    virtual bool isFinished() const = 0;   // the completion is queued (success, error or cancel)
    virtual bool isCancelled() const = 0;
};

// One step of a download as the current reply sees it.
struct DownloadProgress {
    std::uint64_t received = 0;  // bytes of this reply written so far
    std::uint64_t expected = 0;  // the reply's body length (Content-Length), 0 when unknown
    std::uint64_t offset = 0;    // bytes the file held before this reply (the resumed part)
    // (offset + received) / (offset + expected); 0 while expected is 0; 1 in the last step of a success.
    double fraction = 0;
};

struct DownloadCallbacks {
    std::function<void(double fraction)> progress;                       // main queue; rising, 1 at the end
    std::function<void(const std::optional<fnd::Error>&)> completion;    // main queue, once
    // Main queue, in order, before the completion; after a restart the numbers
    // start again from the new reply; a success ends with a step of fraction 1.
    std::function<void(const DownloadProgress&)> bytesProgress;
};

// Any thread. Dropping the handle does not stop the download.
std::shared_ptr<Download> download(Request request, std::string path, bool resume, DownloadCallbacks callbacks);

}  // namespace net
