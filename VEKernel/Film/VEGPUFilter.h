#pragma once
// A filter of the GPU filter chain as the film model knows it: its kind
// name, and the one setting a parameter set changes (the saturation).

#include <string>

class VEGPUFilter {
public:
    virtual ~VEGPUFilter() = default;
    virtual std::string kindName() const = 0;
};

class VESaturationGPUFilter : public VEGPUFilter {
public:
    std::string kindName() const override { return "SaturationFilter"; }
    float saturation() const { return saturation_; }
    void setSaturation(float v) { saturation_ = v; }

private:
    float saturation_ = 1.0f;
};
