#pragma once
// The editor's seven looks and the registry that makes them by kind name.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gl/filters/Filter.h"

namespace gl {

// Mixes each pixel with its luminance (Rec. 709 weights): 0 grey, 1 unchanged.
class SaturationFilter : public Filter {
public:
    SaturationFilter();
    float saturation() const { return saturation_; }
    void setSaturation(float saturation) { saturation_ = saturation; }

protected:
    void setUniforms(FilterProgram& program) override;

private:
    std::atomic<float> saturation_{1.0f};
};

// Colour lookups through 512x512 pictures of 8x8 tiles (the blue level
// picks the tile); the pictures are bundle resources by name.
class LookupFilter : public Filter {
public:
    // One or two pictures, applied in turn.
    LookupFilter(std::string kindName, std::vector<std::string> lookupNames);
    float intensity() const { return intensity_; }
    void setIntensity(float intensity) { intensity_ = intensity; }

protected:
    void setUniforms(FilterProgram& program) override;
    void bindExtraTextures(FilterProgram& program) override;
    // Two lookups in a row can make a step of the source's rounding three:
    // such a look keeps the source's draw.
    bool fusesSourceConversion() const override { return lookupNames_.size() < 2; }

private:
    std::vector<std::string> lookupNames_;
    std::atomic<float> intensity_{1.0f};
};

// The colours of the lookup picture that changes nothing (RGBA, 512x512).
std::vector<std::uint8_t> identityLookupPixels();

class FilterRegistry {
public:
    using Factory = std::function<FilterPtr()>;
    static FilterRegistry& shared();
    // A new, unconnected filter of that kind; null for an unknown name.
    FilterPtr makeFilter(const std::string& kindName) const;
    bool hasKind(const std::string& kindName) const;
    std::vector<std::string> kindNames() const;

private:
    FilterRegistry();
    std::vector<std::pair<std::string, Factory>> factories_;
};

// Luminance weights of the saturation and grayscale looks.
constexpr float kLuminanceRed = 0.2125f, kLuminanceGreen = 0.7154f, kLuminanceBlue = 0.0721f;
// The vignette: black from a distance of kVignetteStart from the middle (in
// texture units) to full at kVignetteEnd.
constexpr float kVignetteStart = 0.3f, kVignetteEnd = 0.75f;

}  // namespace gl
