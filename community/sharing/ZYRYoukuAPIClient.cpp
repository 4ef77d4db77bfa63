/*
 * Uploads a film to the site through YoukuUploader, fetches the tokens for it and can re-export a
 * film into the photo library. A film is first copied to a temporary file on the copy queue; its
 * path goes into the shared record, and uploadVideoToYoukuWithModel then takes the file over as
 * uploadingFile_ until success, failure, a login request or a cancel removes it. Progress arrives
 * separately and drives the overlay and the uploading flag. Client state is touched on the main
 * thread, and the asynchronous blocks hold the client weakly, so that a late answer can find it
 * gone.
 */
#include "community/sharing/ZYRYoukuAPIClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <optional>
#include <vector>

#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/AudioMix.h"
#include "av/Composition.h"
#include "av/VideoComposition.h"
#include "community/sharing/ZYRAlbumUploadView.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Date.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/SecureStore.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "photos/PhotoLibrary.h"
#include "ui/Strings.h"

namespace youkuClient {

// 1 January 2001 in seconds since 1970.
constexpr double kReferenceDateSince1970 = 978307200;
constexpr const char* kMoreInfoRequiredKey = "more_info_required";
// 65536 bytes, the cap exchangeToken puts on a token reply.
constexpr std::size_t kMaxTokenReplyBytes = 64u << 10;
constexpr double kTokenTimeout = 30;

std::string setting(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

std::string apiBaseURL() {
    std::string base = setting(YoukuUploader::kAPIBaseURLKey);
    if (base.empty()) base = YoukuUploader::kDefaultAPIBaseURL;
    // The token path is appended directly to this, so the base has to end in a slash. back() needs
    // a text that is not empty, which is why the default is filled in first.
    if (base.back() != '/') base += '/';
    return base;
}

// The text after the first "ext=", up to the query's next field. It names a
// file in the temporary folder, so only letters and digits pass.
std::optional<std::string> extensionOf(const std::string& url) {
    // "id=5&ext=MOV&x=1" gives "MOV"; "ext=../a" is refused for its dots and slash, and an address
    // without "ext=" gives nothing.
    const auto at = url.find("ext=");
    if (at == std::string::npos) return std::nullopt;
    std::string ext = url.substr(at + 4);
    ext = ext.substr(0, ext.find_first_of("&#"));
    const bool plain =
        !ext.empty() && std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c); });
    if (!plain) return std::nullopt;
    return ext;
}

// "%f.%@" in the temporary folder: the seconds since 2001 and the extension.
std::string temporaryName(const std::string& ext, int attempt) {
    const double seconds = fnd::Date::now().timeIntervalSince1970() - kReferenceDateSince1970;
    // A name taken already (two copies within a clock tick) gets a count.
    if (attempt == 0) return fnd::format("%f.%@", seconds, ext);
    return fnd::format("%f-%d.%@", seconds, attempt, ext);
}

// A new file of that name, created here and never one that exists (an
// earlier copy may still be uploading): its descriptor and path, or -1.
int createTemporaryFile(const std::string& ext, std::string* path) {
    const std::string folder = fnd::container::tmpPath();
    fnd::files::createDirectories(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = fnd::files::join(folder, temporaryName(ext, attempt));
        // O_EXCL makes the open fail with EEXIST instead of reusing a file. Only that error leads
        // to another name; any other is returned at once as -1. The caller has to close the
        // descriptor and remove the file when it is done with them.
        const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        // One write may take only part of the bytes: of 131072 it may take 100000, and the next
        // round writes the other 31072. An interrupted call is repeated, while a result of 0
        // counts as a failure so that the loop cannot spin.
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// `size` bytes of the film at `source` appended to `out` through one buffer
// of 131072 bytes. A read that fails, or a file that ends before its size,
// is a failure like a failed write: a truncated film is never a copy.
bool copyFilm(const std::string& source, std::uint64_t size, int out) {
    if (size == 0) return true;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::vector<std::uint8_t> buffer(kZYRYoukuCopyChunkBytes);
    std::uint64_t left = size;
    bool ok = true;
    while (left > 0) {
        // The smaller value is picked in 64 bits before it is narrowed. A film of 300000 bytes is
        // read as 131072, 131072 and 37856 when each read is filled.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        const ssize_t got = ::read(in, buffer.data(), want);
        if (got < 0 && errno == EINTR) continue;
        // `left` is still above zero here, so a read of 0 bytes means that the file ended early.
        // What was written so far stays in `out` for the caller to remove.
        if (got <= 0 || !writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
        left -= static_cast<std::uint64_t>(got);
    }
    ::close(in);
    return ok;
}

}  // namespace youkuClient


std::shared_ptr<ZYRYoukuAPIClient> ZYRYoukuAPIClient::sharedClient() {
    return fnd::SingletonRegistry::instance().getWith<ZYRYoukuAPIClient>([] { return create(); });
}

// The delegate and the progress block need a shared pointer to the client, which does not exist
// yet inside the constructor, so they are wired up here. The uploader gets the client ID and
// secret once, at this point, while the token requests read the settings anew each time.
std::shared_ptr<ZYRYoukuAPIClient> ZYRYoukuAPIClient::create() {
    std::shared_ptr<ZYRYoukuAPIClient> client(new ZYRYoukuAPIClient());
    auto uploader = YoukuUploader::sharedInstance();
    uploader->setClientID(youkuClient::setting(kZYRYoukuClientIDKey));
    uploader->setClientSecret(youkuClient::setting(kZYRYoukuClientSecretKey));
    uploader->setDelegate(client);
    std::weak_ptr<ZYRYoukuAPIClient> weak = client;
    uploader->setProgressBlock([weak](int percent) {
        if (auto self = weak.lock()) self->showProgress(percent);
    });
    return client;
}

ZYRYoukuAPIClient::ZYRYoukuAPIClient()
    : uploadYoukuModel_(std::make_shared<ZYRUploadYoukuModel>()),
      copyQueue_(dispatch::createSerialQueue(kZYRYoukuCopyQueueLabel)) {
    auto& defaults = fnd::UserDefaults::standard();
    // Moves a token kept in the user defaults into the secure store. If the store refuses it, the
    // token stays in the defaults, is still used for this run, and the move is tried again when
    // the next client is made.
    const fnd::Value legacy = defaults.objectForKey(kZYRYoukuAccessTokenDefaultsKey);
    std::optional<std::string> unmoved;
    if (legacy.isString()) {
        // Removed from the defaults only once the store holds it.
        if (fnd::SecureStore::set(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount, legacy.string())) {
            defaults.removeObject(kZYRYoukuAccessTokenDefaultsKey);
        } else {
            fnd::consoleLog("youku: the access token could not be moved into the secure store");
            unmoved = legacy.string();
        }
    }
    auto stored = fnd::SecureStore::get(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount);
    // The token that could not be moved wins over whatever the store already held.
    if (unmoved) stored = unmoved;
    if (stored && !stored->empty()) access_token_ = *stored;
}

ZYRYoukuAPIClient::~ZYRYoukuAPIClient() {
    // The export's block holds the client weakly, so if it still runs it finds no client and
    // removes its file.
    if (exportSession_) exportSession_->cancelExport();
}

void ZYRYoukuAPIClient::cancelUpload() {
    ZYR_ASSERT_MAIN_THREAD();
    // The uploader is stopped first, because the file removed next is the one it was given to
    // send.
    YoukuUploader::sharedInstance()->cancel();
    removeUploadingFile();
}

void ZYRYoukuAPIClient::requestAccessToken() {
    ZYR_ASSERT_MAIN_THREAD();
    net::Pairs form{{"client_id", youkuClient::setting(kZYRYoukuClientIDKey)},
                    {"client_secret", youkuClient::setting(kZYRYoukuClientSecretKey)},
                    {"grant_type", "authorization_code"}};
    // The code and the redirect address go together; without a code the form holds only the
    // client's ID, its secret and the grant type.
    if (!authorizationCode_.empty()) {
        form.emplace_back("code", authorizationCode_);
        form.emplace_back("redirect_uri", youkuClient::setting(kZYRYoukuRedirectURLKey));
    }
    exchangeToken(std::move(form), true);
}

void ZYRYoukuAPIClient::refreshAccessToken() {
    ZYR_ASSERT_MAIN_THREAD();
    // Sends the refresh token taken from the last accepted reply. With `keep` false the new access
    // token lives in memory only, and the answer goes to refreshAccessTokenFinish_.
    exchangeToken({{"client_id", youkuClient::setting(kZYRYoukuClientIDKey)},
                   {"client_secret", youkuClient::setting(kZYRYoukuClientSecretKey)},
                   {"grant_type", "refresh_token"},
                   {"refresh_token", refresh_token_}},
                  false);
}

// `keep` tells the two callers apart: it decides whether the token is written to the secure store
// and which finish block hears the result. A refused reply leaves the earlier tokens as they were.
void ZYRYoukuAPIClient::exchangeToken(net::Pairs form, bool keep) {
    net::Request request;
    request.method = "POST";
    request.url = youkuClient::apiBaseURL() + kZYRYoukuTokenPath;
    request.form = std::move(form);
    request.expectJson = true;
    request.secureOnly = true;
    request.maxBodyBytes = youkuClient::kMaxTokenReplyBytes;
    request.timeout = youkuClient::kTokenTimeout;
    std::weak_ptr<ZYRYoukuAPIClient> weak = weak_from_this();
    net::send(std::move(request), [weak, keep](const net::Response& response, const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        bool ok = false;
        if (error) {
            // A cancelled request is not logged, but its finish block still hears false.
            if (error->code != net::kErrorCancelled)
                fnd::consoleLog("youku: the token request failed: %@", error->message);
        } else if (!response.json || !response.json->isDictionary()) {
            fnd::consoleLog("youku: the token reply is not a JSON object");
        } else {
            const fnd::Value& reply = *response.json;
            const fnd::Value& token = reply["access_token"];
            // A reply without a token is a refusal: nothing is taken or stored.
            if (token.isString() && !token.string().empty()) {
                self->access_token_ = token.string();
                if (keep && !fnd::SecureStore::set(kZYRYoukuAccessTokenService, kZYRYoukuAccessTokenAccount,
                                                   self->access_token_))
                    fnd::consoleLog("youku: the access token could not be stored");
                // Clamped before the cast so that a huge value cannot wrap: 5000000000 becomes
                // 2147483647.
                self->tokenExpires_in_ = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(reply["expires_in"].toInt(), std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
                self->refresh_token_ = reply["refresh_token"].toString();
                self->token_type_ = reply["token_type"].toString();
                ok = true;
            } else {
                fnd::consoleLog("youku: the token reply holds no access token");
            }
        }
        // The block set when the answer lands (the share form installs it after the start).
        const FinishBlock finish = keep ? self->requestAccessTokenFinish_ : self->refreshAccessTokenFinish_;
        // `finish` is a copy, so the block may replace or clear the member while it runs.
        if (finish) finish(ok);
    });
}

// Goes from the main thread to the copy queue and back. `finish` is called only once a copy has
// been tried and the client still exists; an address without a plain extension, a film that is not
// found or a temporary file that cannot be made ends the work without a call.
void ZYRYoukuAPIClient::videoAssetURLToTempFile(const std::string& assetURL, FinishBlock finish) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto ext = youkuClient::extensionOf(assetURL);
    if (!ext) {
        fnd::consoleLog("youku: the film's address names no plain extension");
        return;
    }
    std::weak_ptr<ZYRYoukuAPIClient> weak = weak_from_this();
    auto library = photos::Library::shared();
    copyQueue_->async([weak, library, assetURL, ext = *ext, finish = std::move(finish)] {
        const auto asset = library->assetForURL(assetURL);
        const auto representation = asset ? library->defaultRepresentation(*asset) : std::nullopt;
        if (!representation) return;  // no film: nothing is reported
        std::string path;
        const int out = youkuClient::createTemporaryFile(ext, &path);
        if (out < 0) {
            fnd::consoleLog("youku: the temporary copy cannot be made");
            return;
        }
        bool ok = youkuClient::copyFilm(asset->path, representation->size, out);
        // close stands first so that it runs even after a failed copy; an error it reports makes
        // the copy a failure too.
        ok = ::close(out) == 0 && ok;
        if (!ok) {
            fnd::consoleLog("youku: the film could not be copied");
            fnd::files::remove(path);
        }
        // The record belongs to the main thread, so the path is handed over there, before `finish`
        // runs and may start the upload.
        dispatch::asyncMain([weak, ok, path, finish] {
            auto self = weak.lock();
            if (!self) {
                // Without a client no one would ever remove the copy, so it goes here.
                fnd::files::remove(path);
                return;
            }
            // A failed copy leaves no name behind, so an earlier copy's is not sent.
            self->uploadYoukuModel_->setFileName(ok ? path : std::string());
            if (finish) finish(ok);
        });
    });
}

void ZYRYoukuAPIClient::uploadVideoToYoukuWithModel(const std::shared_ptr<ZYRUploadYoukuModel>& model) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!model) return;
    // A copy of the name, since dropCopy and removeUploadingFile may clear the one in the record.
    const std::string file = model->fileName();
    // A copy made for a start that does not happen is not kept.
    const auto dropCopy = [&] {
        // The file of the running upload is spared: a second start with the same record must not
        // delete what is being sent.
        if (file.empty() || file == uploadingFile_) return;
        fnd::files::remove(file);
        model->setFileName({});
    };
    // A start during an upload is dropped without calling the failure block, unlike a record that
    // lacks a title or a file.
    if (isUploading()) {
        dropCopy();
        return;
    }
    // Checked before anything is marked, so a refused record blocks neither site.
    if (model->title().empty() || file.empty()) {
        dropCopy();
        if (failureBlock()) {
            const FailureBlock block = failureBlock();
            block(fnd::Dictionary{{"desc", ui::localizedString(youkuClient::kMoreInfoRequiredKey)}});
        }
        return;
    }
    // Set before the uploader is called, so that a further start is already turned away above.
    setIsUploading(true);
    // The copy of an upload left running by a reset, superseded now.
    removeUploadingFile();
    // Assigned only after removeUploadingFile, which clears this member. From here on the file is
    // the client's to remove.
    uploadingFile_ = file;
    const fnd::Dictionary params{{"access_token", access_token_}, {"username", ""}, {"password", ""}};
    fnd::Dictionary info{{"title", model->title()},
                         {"description", model->theDescription()},
                         {"tags", model->tag()},
                         {"file_name", file}};
    if (model->publicType()) info.set("public_type", *model->publicType());
    YoukuUploader::sharedInstance()->upload(params, info, dispatch::createSerialQueue(kZYRYoukuQueueLabel));
}

void ZYRYoukuAPIClient::showProgress(int percent) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto view = videoUploadView();
    // resetUploadData drops the overlay and clears the flag together, so progress that comes after
    // it has nothing to update.
    if (!view) return;
    // -1 stands for failure and 100 for success, and both end the upload; other values count as
    // still running. The temporary file is not touched here but in the delegate methods.
    if (percent == -1) {
        setIsUploading(false);
        view->setUploadState(ZYRAlbumUploadStatusFailed);
    } else if (percent == 100) {
        setIsUploading(false);
        view->setUploadState(ZYRAlbumUploadStatusSuccessful);
    } else {
        view->setUploadState(ZYRAlbumUploadStatusUploading);
    }
    // The overlay gets the percentage unscaled, 50 as 50.0, and the -1 of a failure as well.
    view->updateProgressViewValue(static_cast<float>(percent));
}

void ZYRYoukuAPIClient::removeUploadingFile() {
    // Does nothing without a file, so the callers need not know whether another one has been here
    // before.
    if (uploadingFile_.empty()) return;
    fnd::files::remove(uploadingFile_);
    // The record may already name a newer copy; its name is cleared only if it is still this
    // file's.
    if (uploadYoukuModel_->fileName() == uploadingFile_) uploadYoukuModel_->setFileName({});
    uploadingFile_.clear();
}

void ZYRYoukuAPIClient::onSuccess(const fnd::Dictionary&) {
    ZYR_ASSERT_MAIN_THREAD();
    // Only the file is dealt with here; the flag and the overlay follow from the progress of 100.
    removeUploadingFile();
}

void ZYRYoukuAPIClient::onFailure(const fnd::Dictionary& failure) {
    ZYR_ASSERT_MAIN_THREAD();
    removeUploadingFile();
    if (failureBlock()) {
        // Copied before the call, so the block may install another one while it runs.
        const FailureBlock block = failureBlock();
        block(failure);
    }
}

void ZYRYoukuAPIClient::onNeedLoginAgain() {
    ZYR_ASSERT_MAIN_THREAD();
    // The copy is removed and its name cleared from the shared record before the block runs, so a
    // new attempt with that record needs a fresh copy from videoAssetURLToTempFile.
    removeUploadingFile();
    if (uploadYoukuOnLoginAgain_) {
        const auto block = uploadYoukuOnLoginAgain_;
        block();
    }
}

// Puts the film's tracks into a composition, exports it to a temporary file and hands that to
// writeVideoToPhotoLibrary. When a step fails it stops without calling the completion block.
void ZYRYoukuAPIClient::reexportVideoFileWithContentUrl(const std::string& contentUrl) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto ext = youkuClient::extensionOf(contentUrl);
    if (!ext) return;
    std::string source = contentUrl;
    // A library address is no file path, so it is resolved to the asset's path; any other address
    // is opened as it is.
    if (photos::isLibraryURL(contentUrl)) {
        const auto asset = photos::Library::shared()->assetForURL(contentUrl);
        if (!asset) return;
        source = asset->path;
    }
    inputAsset_ = av::Asset::open(source);
    if (!inputAsset_) return;
    composition_ = std::make_shared<av::MutableComposition>();
    videoComposition_ = std::make_shared<av::MutableVideoComposition>();
    audioMix_ = std::make_shared<av::AudioMix>();
    for (const auto type : {av::MediaType::Video, av::MediaType::Audio}) {
        const auto tracks = inputAsset_->tracksWithMediaType(type);
        // A film without sound gets no audio track at all. Of several tracks of one kind only the
        // first is taken.
        if (tracks.empty()) continue;
        auto track = composition_->addMutableTrack(type);
        // The asset's whole duration; a track shorter than it goes in whole.
        if (!track->insertTimeRange({av::Time::zero(), inputAsset_->duration()}, tracks[0], av::Time::zero()))
            track->insertTimeRange(tracks[0].timeRange, tracks[0], av::Time::zero());
    }
    std::string out;
    const int fd = youkuClient::createTemporaryFile(*ext, &out);
    if (fd < 0) return;
    ::close(fd);  // the name is ours; the export writes it anew
    exportSession_ = av::AssetExportSession::make(composition_->copy(), av::AVAssetExportPreset1920x1080);
    if (!exportSession_) {
        // createTemporaryFile has already made the file, so it has to be removed even though
        // nothing was exported.
        fnd::files::remove(out);
        return;
    }
    exportSession_->setOutputURL(out);
    exportSession_->setOutputFileType(av::AVFileTypeQuickTimeMovie);
    std::weak_ptr<ZYRYoukuAPIClient> weak = weak_from_this();
    // The session keeps this block, so a strong pointer in it would form a cycle. exportSession_
    // keeps the session alive, and one that is gone by now counts as not completed.
    std::weak_ptr<av::AssetExportSession> running = exportSession_;
    exportSession_->exportAsynchronously([weak, running, out] {
        const auto session = running.lock();
        const bool completed = session && session->status() == av::AssetExportSessionStatus::Completed;
        dispatch::asyncMain([weak, completed, out] {
            auto self = weak.lock();
            if (!self || !completed) {
                fnd::files::remove(out);
                return;
            }
            // Set before the write starts, because the answer compares its path with this to know
            // that the file may be deleted.
            self->reexportedFile_ = out;
            self->writeVideoToPhotoLibrary(out);
        });
    });
}

void ZYRYoukuAPIClient::writeVideoToPhotoLibrary(const std::string& fileURL) {
    ZYR_ASSERT_MAIN_THREAD();
    std::weak_ptr<ZYRYoukuAPIClient> weak = weak_from_this();
    const std::string path = av::filePathOfURL(fileURL);
    photos::Library::shared()->writeVideoAtPath(path, [weak, path](const std::string& assetURL,
                                                                   const fnd::OptionalError& error) {
        auto self = weak.lock();
        if (!self) return;
        // The re-export's file was ours; the library keeps a copy of its own.
        if (path == self->reexportedFile_) {
            // Removed whether or not the library took the film; a file that came from another
            // caller fails the comparison and stays.
            fnd::files::remove(path);
            self->reexportedFile_.clear();
        }
        // A full library answers with neither an asset nor an error: not a success.
        const bool ok = !error && !assetURL.empty();
        if (self->writeVideoToLibraryCompletion_) {
            const auto block = self->writeVideoToLibraryCompletion_;
            block(ok, assetURL);
        }
    });
}
