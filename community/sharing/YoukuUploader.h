#pragma once
// Our upload library for the second video site (its interface is ours,
// played by the web fakes): one upload at a time in three steps, a create
// that names the film, the file in 1 MiB slices, a commit. Each upload works
// on the serial queue it is given; its reports are made there and handed to
// the main queue, where those of a cancelled or superseded upload are
// dropped, so the delegate and the progress block run on the main thread
// only. 100 is reported only after the commit, success after it. Every
// request is secureOnly; the client secret and the tokens are never logged.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"
#include "fnd/Value.h"

// What the library tells its delegate; main thread.
class YoukuUploaderDelegate {
public:
    virtual ~YoukuUploaderDelegate() = default;
    virtual void onStart() {}
    // The whole percentage (the progress block gets it too).
    virtual void onProgressUpdate(int /*percent*/) {}
    // The commit's answer ("video_id").
    virtual void onSuccess(const fnd::Dictionary& /*result*/) {}
    // "code" and "desc" (a text for the pilot).
    virtual void onFailure(const fnd::Dictionary& /*failure*/) {}
    // The site refused the access token: a new sign-in is needed.
    virtual void onNeedLoginAgain() {}
};

class YoukuUploader : public std::enable_shared_from_this<YoukuUploader> {
public:
    using ProgressBlock = std::function<void(int percent)>;

    // The setting holding the site's API base address, and its default.
    static constexpr const char* kAPIBaseURLKey = "ZYRYoukuAPIBaseURL";
    static constexpr const char* kDefaultAPIBaseURL = "https://openapi.youku.example/";
    static constexpr std::size_t kSliceBytes = std::size_t(1) << 20;
    // The site's code for a refused access token.
    static constexpr int kErrorTokenRefused = 1009;
    // Failures found here, not answered by the site ("code").
    static constexpr int kErrorFileUnreadable = -1;
    static constexpr int kErrorNotReached = -2;
    static constexpr int kErrorBadReply = -3;

    static std::shared_ptr<YoukuUploader> sharedInstance();
    ~YoukuUploader();

    // Main thread, each of these.
    void setClientID(std::string clientID) { clientID_ = std::move(clientID); }
    const std::string& clientID() const { return clientID_; }
    // Kept for a sign-in by name, which our interface does not offer: the token is sent.
    void setClientSecret(std::string clientSecret) { clientSecret_ = std::move(clientSecret); }
    void setDelegate(std::weak_ptr<YoukuUploaderDelegate> delegate) { delegate_ = std::move(delegate); }
    void setProgressBlock(ProgressBlock block) { progressBlock_ = std::move(block); }
    const ProgressBlock& progressBlock() const { return progressBlock_; }

    // Starts an upload on `queue`, superseding one that runs. `params`:
    // "access_token" ("username" and "password" empty: the token is used);
    // `info`: "title", "description", "tags", "file_name" (the file's path; its
    // base name is sent), "public_type" when given. The base address is read now.
    void upload(const fnd::Dictionary& params, const fnd::Dictionary& info, dispatch::QueuePtr queue);
    // Ends the running upload: nothing more is reported for it.
    void cancel();
    // An upload was started and has neither ended nor been cancelled.
    bool isUploading() const { return current_ != nullptr; }

private:
    friend class fnd::SingletonRegistry;
    YoukuUploader() = default;

    struct Job;
    // On the job's queue.
    static void run(const std::weak_ptr<YoukuUploader>& weak, const std::shared_ptr<Job>& job);
    // Hands a report to the main queue; `ends` closes the job there.
    static void post(const std::weak_ptr<YoukuUploader>& weak, const std::shared_ptr<Job>& job, bool ends,
                     std::function<void(YoukuUploader&)> report);
    static void postProgress(const std::weak_ptr<YoukuUploader>& weak, const std::shared_ptr<Job>& job, int percent);

    std::string clientID_, clientSecret_;
    std::weak_ptr<YoukuUploaderDelegate> delegate_;
    ProgressBlock progressBlock_;
    std::shared_ptr<Job> current_;  // main thread
};
