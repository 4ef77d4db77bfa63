#pragma once
// The thumbnail machine's sample observer. Each call is made only when
// `respondsToCall` says the observer takes it.

#include <memory>
#include <string>

#include "ui/IndexPath.h"

namespace ui { class Image; }

enum class VEThumbnailExportingCall { didInitial, loadingProgress, displaySampleThumbnail };

class IVEThumbnailExporting {
public:
    virtual ~IVEThumbnailExporting() = default;
    virtual bool respondsToCall(VEThumbnailExportingCall) const { return true; }
    // The preparation has ended (on the machine's thread).
    virtual void didInitial() {}
    // Thumbnails loaded so far and in all for the asset a mission loads (on the machine's thread).
    virtual void loadingProgress(int loaded, int total) { (void)loaded, (void)total; }
    // A video's sample strip for the cell waiting at `indexPath` (main queue).
    virtual void displaySampleThumbnail(const std::shared_ptr<ui::Image>& image, const ui::IndexPath& indexPath,
                                        const std::string& UUID) {
        (void)image, (void)indexPath, (void)UUID;
    }
};
