#pragma once
// The files on the emulated camera's card: the same bytes every run, made
// at start into a folder of their own (or read from one, `--card DIR`).
// The made card holds four JPEGs (4000×3000; an upright 3000×4000 with an
// EXIF orientation; one without EXIF; a small one), each but one with an
// EXIF block (make, model, description, exposure, f-number, program, ISO,
// dimensions, GPS), two short H.264 clips (an MP4 with AAC sound, a MOV
// without) and one small DNG. Each file's MD5 is known. Clips and photos
// made on command (`card clip`, `card photo`) join it at its end. Thread-safe.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"

namespace emulator {

struct CardFile {
    enum class Kind { Photo, Video, RawPhoto };
    std::string cameraPath;  // as announced: "/DCIM/100MEDIA/ZYR_0001.JPG"
    std::string localPath;   // the file in the card's folder
    Kind kind = Kind::Photo;
    std::uint64_t length = 0;
    std::array<std::uint8_t, 16> md5{};
    int width = 0;   // the picture as the camera shows it (upright)
    int height = 0;
    int orientation = 1;    // EXIF orientation of a photo (of a clip: its display matrix's turn), 1 without
    double duration = 0;    // seconds of a clip
};

// One picture in YUV 4:2:0 (planes of width × height and half that).
struct CardPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;
};

// A clip made on command: SECONDS × fps pictures (rounded, one at least) of
// width × height as stored, H.264 (libx264, one thread, fixed settings: the
// same bytes for the same spec and name), with a 440 Hz AAC tone as long as
// the pictures when with sound. A turn (degrees clockwise) goes into the
// display matrix, and the scene is drawn so that it stands upright once
// turned. Every picture shows its number (from 0) in digits, and in the
// bottom eighth of the upright picture as kCounterBits cells across, most
// significant first, bright (luma 235) for 1 and dark (16) for 0.
struct ClipSpec {
    static constexpr double kMostSeconds = 600;
    static constexpr int kMinSide = 16, kMostWidth = 3840, kMostHeight = 2160, kMostFps = 60;
    static constexpr int kCounterBits = 16;
    // The clip is made before the emulator answers anything else: at most
    // 60 s of 1920x1080 at 30 fps in pictures' pixels (about 10 s of work).
    static constexpr double kMostPixels = 60.0 * 30 * 1920 * 1080;
    double seconds = 1;
    int width = 1280, height = 720;
    int fps = 30;
    bool sound = true;
    int turn = 0;  // 0, 90, 180 or 270
    int frames() const;
    // nullopt when within the limits (seconds in (0, 600], sides even in
    // 16 … 3840 × 16 … 2160, fps 1 … 60, SECONDS × fps × W × H within
    // kMostPixels), else what is wrong.
    std::optional<std::string> fault() const;
};

// A photo made on command: the numbered scene of width × height upright,
// stored under its EXIF orientation, with an EXIF block as the made photos'.
struct PhotoSpec {
    static constexpr int kMinSide = 16, kMostSide = 8000;
    int width = 0, height = 0;
    int orientation = 1;
    std::optional<std::string> fault() const;
};

class EmulatorCard {
public:
    // Makes the card's files into `folder` (created; files already there
    // with the right bytes are kept). nullptr with `error` set on failure.
    static std::shared_ptr<EmulatorCard> make(const std::string& folder, std::string* error = nullptr);
    // Takes the files of `folder` as they are (JPEG, MP4, MOV, DNG by extension, sorted by name).
    static std::shared_ptr<EmulatorCard> open(const std::string& folder, std::string* error = nullptr);

    // The files in card order.
    std::vector<CardFile> files() const;
    std::size_t count() const;
    std::optional<CardFile> file(std::size_t index) const;
    // The whole file's bytes (read from its folder); empty when gone.
    fnd::Data bytes(std::size_t index) const;
    // Deletes the file from the card (and from the folder of a made card;
    // a folder given with `--card` is left as it is).
    bool remove(std::size_t index);
    // Empties the card (`card empty`).
    void clear();

    // A name for made files: 1 … kMostNameLength letters, digits, `_` or `-`.
    static constexpr std::size_t kMostNameLength = 32;
    static bool isFileName(const std::string& name);
    // Makes a clip ("NAME.MP4" with sound, "NAME.MOV" without) or a photo
    // ("NAME.JPG") into the card's folder and adds it at the card's end.
    // Refused (nullopt, `error` set) for a bad name or spec, a name a card
    // file has already (letter case and extension aside), a file of that
    // name in a folder given with `--card`, or a failed encoder or write.
    std::optional<CardFile> addClip(const std::string& name, const ClipSpec& spec, std::string* error = nullptr);
    std::optional<CardFile> addPhoto(const std::string& name, const PhotoSpec& spec, std::string* error = nullptr);
    // The bytes `addClip` and `addPhoto` write.
    static std::optional<std::vector<std::uint8_t>> clipBytes(const std::string& name, const ClipSpec& spec);
    // Made clips kept between runs (`card clip-cache DIR`): with a folder
    // set, `addClip` first looks there for the file of what makes its bytes
    // (the scene, size, rate, pictures, sound, turn and the encoder's
    // version) and takes it when it reads as that clip; a clip made anew is
    // kept there (a failed write only costs the next run the encoding). The
    // same line gives the same bytes either way. Empty: every clip is made.
    // False (`error` set) when the folder cannot be made; the cache stays as it was.
    bool setClipCache(const std::string& folder, std::string* error = nullptr);
    std::string clipCache() const;
    // The kept file's name in that folder ("clip-<MD5 of the key>.MP4", .MOV silent).
    static std::string clipCacheName(const std::string& name, const ClipSpec& spec);
    static std::optional<std::vector<std::uint8_t>> photoBytes(const std::string& name, const PhotoSpec& spec);

    // What the camera shows of a file: the photo upright, a DNG's preview,
    // or a clip's frame at `seconds`. Decoded once and kept (small cache).
    std::shared_ptr<const CardPicture> picture(std::size_t index, double seconds = 0) const;

    const std::string& folder() const { return folder_; }

private:
    EmulatorCard();
    // Reads each file's picture size, orientation and length of play.
    static void probe(CardFile& file);
    std::optional<CardFile> add(const std::string& name, const std::string& extension, CardFile::Kind kind,
                                const std::optional<std::string>& fault,
                                const std::function<std::optional<std::vector<std::uint8_t>>()>& make, std::string* error);
    // The kept clip of those parameters when the cache holds one that reads as it, else the one made (and kept).
    std::optional<std::vector<std::uint8_t>> keptOrMadeClip(const std::string& name, const ClipSpec& spec) const;
    std::string folder_;
    std::string clipCache_;  // under mutex_
    bool owned_ = false;  // made here: its files are the card's
    mutable std::mutex mutex_;
    std::mutex addMutex_;  // one file made at a time: the name's check holds until it is on the card
    std::vector<CardFile> files_;
    struct Pictures;  // decoded pictures and the open clip, under a lock of their own
    std::shared_ptr<Pictures> pictures_;
};

}  // namespace emulator
