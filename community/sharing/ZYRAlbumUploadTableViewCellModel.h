#pragma once
// The data of one row of an upload list (ZYRAlbumUploadTableViewCell): the
// film's picture and address, the percentage text and value, whether it has
// finished, its kind and its album item. Plain fields; the cell does not
// draw it by itself.

#include <memory>
#include <string>

#include "media/ZYRAlbumModel.h"
#include "ui/Image.h"

class ZYRAlbumUploadTableViewCellModel {
public:
    ui::ImagePtr uploadImage() const { return uploadImage_; }
    void setUploadImage(ui::ImagePtr image) { uploadImage_ = std::move(image); }
    const std::string& videoUrl() const { return videoUrl_; }
    void setVideoUrl(std::string url) { videoUrl_ = std::move(url); }
    const std::string& uploadPercentString() const { return uploadPercentString_; }
    void setUploadPercentString(std::string text) { uploadPercentString_ = std::move(text); }
    float uploadProcessValue() const { return uploadProcessValue_; }
    void setUploadProcessValue(float value) { uploadProcessValue_ = value; }
    bool uploadFinished() const { return uploadFinished_; }
    void setUploadFinished(bool finished) { uploadFinished_ = finished; }
    unsigned modelType() const { return modelType_; }
    void setModelType(unsigned type) { modelType_ = type; }
    const ZYRAlbumModelPtr& albumModel() const { return albumModel_; }
    void setAlbumModel(ZYRAlbumModelPtr model) { albumModel_ = std::move(model); }

private:
    ui::ImagePtr uploadImage_;
    std::string videoUrl_;
    std::string uploadPercentString_;
    float uploadProcessValue_ = 0;
    bool uploadFinished_ = false;
    unsigned modelType_ = 0;
    ZYRAlbumModelPtr albumModel_;
};

using ZYRAlbumUploadTableViewCellModelPtr = std::shared_ptr<ZYRAlbumUploadTableViewCellModel>;
