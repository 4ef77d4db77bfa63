#pragma once
// The files on the emulated camera's card: the same bytes every run, made
// at start into a folder of their own (or read from one, `--card DIR`).
// The made card holds four JPEGs (4000×3000; an upright 3000×4000 with an
// EXIF orientation; one without EXIF; a small one), each but one with an
// EXIF block (make, model, description, exposure, f-number, program, ISO,
// dimensions, GPS), two short H.264 clips (an MP4 with AAC sound, a MOV
// without) and one small DNG. Each file's MD5 is known. Thread-safe.

#include <array>
#include <cstdint>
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
    int orientation = 1;    // EXIF orientation of a photo, 1 without
    double duration = 0;    // seconds of a clip
};

// One picture in YUV 4:2:0 (planes of width × height and half that).
struct CardPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;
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

    // What the camera shows of a file: the photo upright, a DNG's preview,
    // or a clip's frame at `seconds`. Decoded once and kept (small cache).
    std::shared_ptr<const CardPicture> picture(std::size_t index, double seconds = 0) const;

    const std::string& folder() const { return folder_; }

private:
    EmulatorCard();
    // Reads each file's picture size, orientation and length of play.
    static void probe(CardFile& file);
    std::string folder_;
    bool owned_ = false;  // made here: its files are the card's
    mutable std::mutex mutex_;
    std::vector<CardFile> files_;
    struct Pictures;  // decoded pictures and the open clip, under a lock of their own
    std::shared_ptr<Pictures> pictures_;
};

}  // namespace emulator
