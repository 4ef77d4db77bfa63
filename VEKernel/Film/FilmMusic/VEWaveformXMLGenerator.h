#pragma once
// The operation that would make one song's waveform cache file. Its main
// step is empty, so no cache file is ever written; what runs is the
// manager's queueing around it.

#include <functional>
#include <memory>

namespace av { class Asset; }

class VEWaveformXMLGenerator {
public:
    explicit VEWaveformXMLGenerator(std::shared_ptr<av::Asset> asset) : asset_(std::move(asset)) {}
    virtual ~VEWaveformXMLGenerator() = default;

    const std::shared_ptr<av::Asset>& asset() const { return asset_; }
    // Runs after the main step, on the same thread.
    void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }
    // The main step, then the completion block.
    void start();

protected:
    // Writes nothing.
    virtual void main() {}

private:
    std::shared_ptr<av::Asset> asset_;
    std::function<void()> completionBlock_;
};
