#pragma once
// The second video site's client (one app-wide instance): the pilot's
// sign-in there (an OAuth 2 code exchanged for an access token kept in the
// secure store), the upload record the share forms fill, the temporary copy
// of a film out of the photo library, the upload through our upload library
// (YoukuUploader, whose delegate it is) and the upload members the album
// screens use (ZYRVideoUploadClient). A copy is removed when its upload ends
// however it ends. Main thread; the library's reports reach it there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "community/sharing/YoukuUploader.h"
#include "community/sharing/ZYRVideoUploadClient.h"
#include "community/sharing/ZYRUploadYoukuModel.h"
#include "fnd/Singleton.h"
#include "fnd/Value.h"
#include "media/ZYRAlbumSharing.h"
#include "net/Http.h"

namespace av {
class Asset;
class AssetExportSession;
struct AudioMix;
class MutableComposition;
class MutableVideoComposition;
}  // namespace av

// The secure-store item of the access token, and the user default it may
// still be found under (moved into the store at creation).
inline constexpr const char* kZYRYoukuAccessTokenService = "Youku_AccessToken";
inline constexpr const char* kZYRYoukuAccessTokenAccount = "access_token";
inline constexpr const char* kZYRYoukuAccessTokenDefaultsKey = "Youku_AccessToken";
// Settings (ZYRConfig.plist); the base address is YoukuUploader::kAPIBaseURLKey.
inline constexpr const char* kZYRYoukuClientIDKey = "ZYRYoukuClientID";
inline constexpr const char* kZYRYoukuClientSecretKey = "ZYRYoukuClientSecret";
inline constexpr const char* kZYRYoukuRedirectURLKey = "ZYRYoukuRedirectURL";
// The paths under the API base address.
inline constexpr const char* kZYRYoukuAuthorizePath = "v2/oauth2/authorize";
inline constexpr const char* kZYRYoukuTokenPath = "v2/oauth2/token";
// The label of each upload's serial queue.
inline constexpr const char* kZYRYoukuQueueLabel = "com.zyr.youkuqueue";
// The copies run on a queue of their own, off the main thread, one at a time.
inline constexpr const char* kZYRYoukuCopyQueueLabel = "com.zyr.youkucopy";
// The copy's read size.
inline constexpr std::size_t kZYRYoukuCopyChunkBytes = 131072;

class ZYRYoukuAPIClient final : public ZYRVideoUploadClient,
                                public YoukuUploaderDelegate,
                                public std::enable_shared_from_this<ZYRYoukuAPIClient> {
public:
    using FinishBlock = std::function<void(bool success)>;
    // (success, the new asset's library address)
    using WriteVideoCompletion = std::function<void(bool success, const std::string& assetURL)>;

    static std::shared_ptr<ZYRYoukuAPIClient> sharedClient();
    // A client as sharedClient makes it (its token read from the store, the
    // library's delegate and progress block): a restart in tests.
    static std::shared_ptr<ZYRYoukuAPIClient> create();
    ~ZYRYoukuAPIClient() override;

    // The upload library's cancel; the running upload's copy is removed. The
    // album's cancel block calls resetUploadData after it.
    void cancelUpload() override;

    // Blocks; each runs on the main thread.
    void setUploadYoukuFailed(FailureBlock block) { setFailureBlock(std::move(block)); }
    const FailureBlock& uploadYoukuFailed() const { return failureBlock(); }
    void setUploadYoukuOnLoginAgain(std::function<void()> block) { uploadYoukuOnLoginAgain_ = std::move(block); }
    void setRequestAccessTokenFinish(FinishBlock block) { requestAccessTokenFinish_ = std::move(block); }
    void setRefreshAccessTokenFinish(FinishBlock block) { refreshAccessTokenFinish_ = std::move(block); }
    void setWriteVideoToLibraryCompletion(WriteVideoCompletion block) {
        writeVideoToLibraryCompletion_ = std::move(block);
    }

    // The sign-in.
    const std::string& requestState() const { return requestState_; }
    void setRequestState(std::string state) { requestState_ = std::move(state); }
    const std::string& authorizationCode() const { return authorizationCode_; }
    void setAuthorizationCode(std::string code) { authorizationCode_ = std::move(code); }
    // Empty: signed out. Setting it leaves the store as it is.
    const std::string& access_token() const { return access_token_; }
    void setAccess_token(std::string token) { access_token_ = std::move(token); }
    const std::string& refresh_token() const { return refresh_token_; }
    void setRefresh_token(std::string token) { refresh_token_ = std::move(token); }
    std::int32_t tokenExpires_in() const { return tokenExpires_in_; }
    const std::string& token_type() const { return token_type_; }

    // The code exchange: a token taken only from a reply with a non-empty
    // "access_token" text, stored at once; the finish block says whether.
    void requestAccessToken();
    // A new token for refresh_token, in memory only (the store keeps the earlier one).
    void refreshAccessToken();

    const std::shared_ptr<ZYRUploadYoukuModel>& uploadYoukuModel() const { return uploadYoukuModel_; }
    // Copies the film into the temporary folder as "%f.%@" (seconds since
    // 2001, its "ext=" extension) in reads of 131072 bytes, then sets the
    // record's fileName and calls `finish` with YES on the main queue. A
    // failed read or write ends it with NO and no file; a missing film or a
    // file that cannot be made ends it without a call.
    void videoAssetURLToTempFile(const std::string& assetURL, FinishBlock finish);
    // Starts an upload of the record unless one runs. A record without a
    // title or a file name reports "more_info_required" through the failure
    // block and starts nothing; empty description and tags go as empty texts.
    void uploadVideoToYoukuWithModel(const std::shared_ptr<ZYRUploadYoukuModel>& model);

    // The film copied at 1920 × 1080 into a QuickTime movie through the
    // export, then into the photo library. Nothing calls it.
    void reexportVideoFileWithContentUrl(const std::string& contentUrl);
    void writeVideoToPhotoLibrary(const std::string& fileURL);

    // YoukuUploaderDelegate.
    void onFailure(const fnd::Dictionary& failure) override;
    void onSuccess(const fnd::Dictionary& result) override;
    void onNeedLoginAgain() override;

private:
    friend class fnd::SingletonRegistry;
    ZYRYoukuAPIClient();

    // The progress block's work, for each whole percentage.
    void showProgress(int percent);
    // Removes the running upload's copy (when its upload ends).
    void removeUploadingFile();
    // `keep`: the code exchange, whose token is stored; else a refresh.
    void exchangeToken(net::Pairs form, bool keep);

    std::function<void()> uploadYoukuOnLoginAgain_;
    FinishBlock requestAccessTokenFinish_, refreshAccessTokenFinish_;
    WriteVideoCompletion writeVideoToLibraryCompletion_;

    std::string requestState_, authorizationCode_, access_token_, refresh_token_, token_type_;
    std::int32_t tokenExpires_in_ = 0;
    std::shared_ptr<ZYRUploadYoukuModel> uploadYoukuModel_;
    // The copy the running upload sends.
    std::string uploadingFile_;
    dispatch::QueuePtr copyQueue_;

    // The re-export's working state.
    std::shared_ptr<av::Asset> inputAsset_;
    std::shared_ptr<av::MutableComposition> composition_;
    std::shared_ptr<av::MutableVideoComposition> videoComposition_;
    std::shared_ptr<av::AudioMix> audioMix_;
    std::shared_ptr<av::AssetExportSession> exportSession_;
    std::string reexportedFile_;  // removed once the library holds its copy
};
