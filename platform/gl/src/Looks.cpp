/*
 * Defines picture looks as fragment shaders with small filter classes around them, plus a registry
 * that makes a new filter from a kind name. Each filter hands its shader source to the Filter base
 * when it is built; the setUniforms and bindExtraTextures overrides later supply the values and
 * lookup textures that the shader reads. Lookup textures come from named pictures and are shared
 * by every LookupFilter through one map. That map has no lock and making a texture needs a current
 * GL context, so drawing has to stay on the one processing queue.
 */
#include "gl/filters/Looks.h"

#include <map>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "gl/GL.h"
#include "gl/Textures.h"

namespace gl {

namespace {

// mix() runs from the grey level to the colour: 0 gives grey, 1 leaves the pixel alone and values
// above 1 push it further from grey. The weights add up to 1, so a grey pixel keeps its level at
// any setting. Pure red has luminance 0.2125; at saturation 0.5 it becomes (0.606, 0.106, 0.106).
const char* const kSaturationShader = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform float saturation;
const vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);
void main() {
    vec4 color = texture2D(inputImageTexture, textureCoordinate);
    float luminance = dot(color.rgb, luminanceWeighting);
    gl_FragColor = vec4(mix(vec3(luminance), color.rgb, saturation), color.a);
}
)";

// Gives the same result as the saturation shader at 0. It has no uniform of its own, so the
// registry can use a plain Filter without a subclass.
const char* const kGrayscaleShader = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
const vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);
void main() {
    vec4 color = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(vec3(dot(color.rgb, luminanceWeighting)), color.a);
}
)";

// The blue level picks two neighbouring tiles, red and green the cell in
// each (half a texel in from the tile's edges); the two are mixed.
const char* const kLookupFunction = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D lookupTexture;
uniform sampler2D lookupTexture2;
uniform float intensity;
vec3 lookUp(sampler2D table, vec3 color) {
    float blue = color.b * 63.0;
    vec2 tile1;
    tile1.y = floor(floor(blue) / 8.0);
    tile1.x = floor(blue) - tile1.y * 8.0;
    vec2 tile2;
    tile2.y = floor(ceil(blue) / 8.0);
    tile2.x = ceil(blue) - tile2.y * 8.0;
    vec2 cell = vec2(0.5 / 512.0) + (0.125 - 1.0 / 512.0) * color.rg;
    vec3 low = texture2D(table, tile1 * 0.125 + cell).rgb;
    vec3 high = texture2D(table, tile2 * 0.125 + cell).rgb;
    return mix(low, high, fract(blue));
}
)";

// Not a whole shader: it is appended to kLookupFunction, which holds the precision, the varying,
// the samplers and lookUp(). Intensity 0 keeps the original colour and 1 takes the table's colour
// in full.
const char* const kOneLookupMain = R"(
void main() {
    vec4 color = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(mix(color.rgb, lookUp(lookupTexture, color.rgb), intensity), color.a);
}
)";

// The second table is indexed by the first one's result, so swapping the two pictures changes the
// look. Intensity is applied once at the end, against the original colour.
const char* const kTwoLookupsMain = R"(
void main() {
    vec4 color = texture2D(inputImageTexture, textureCoordinate);
    vec3 graded = lookUp(lookupTexture2, lookUp(lookupTexture, color.rgb));
    gl_FragColor = vec4(mix(color.rgb, graded, intensity), color.a);
}
)";

// Each pixel takes the mean of the least varied of the four 4x4 squares
// that have it as a corner. The squares share their middle row and column:
// the 7x7 texels are read once each and added to every square they lie in.
const char* const kKuwaharaShader = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform vec2 texelSize;
void main() {
    vec3 m0 = vec3(0.0), m1 = vec3(0.0), m2 = vec3(0.0), m3 = vec3(0.0);
    vec3 s0 = vec3(0.0), s1 = vec3(0.0), s2 = vec3(0.0), s3 = vec3(0.0);
    float alpha = 1.0;
    for (int j = -3; j <= 3; ++j) {
        for (int i = -3; i <= 3; ++i) {
            vec4 t = texture2D(inputImageTexture, textureCoordinate + vec2(float(i), float(j)) * texelSize);
            vec3 c = t.rgb, cc = c * c;
            if (i == 0 && j == 0) alpha = t.a;
            if (i <= 0 && j <= 0) { m0 += c; s0 += cc; }
            if (i >= 0 && j <= 0) { m1 += c; s1 += cc; }
            if (i >= 0 && j >= 0) { m2 += c; s2 += cc; }
            if (i <= 0 && j >= 0) { m3 += c; s3 += cc; }
        }
    }
    float n = 16.0;
    m0 /= n; m1 /= n; m2 /= n; m3 /= n;
    vec3 v0 = abs(s0 / n - m0 * m0), v1 = abs(s1 / n - m1 * m1);
    vec3 v2 = abs(s2 / n - m2 * m2), v3 = abs(s3 / n - m3 * m3);
    float best = v0.r + v0.g + v0.b;
    vec3 result = m0;
    float sigma = v1.r + v1.g + v1.b;
    if (sigma < best) { best = sigma; result = m1; }
    sigma = v2.r + v2.g + v2.b;
    if (sigma < best) { best = sigma; result = m2; }
    sigma = v3.r + v3.g + v3.b;
    if (sigma < best) { result = m3; }
    gl_FragColor = vec4(result, alpha);
}
)";

// Distance is measured in texture coordinates, 0.5 at the middle of an edge and about 0.707 in a
// corner whatever the picture's shape. On a picture that isn't square the dark rim is therefore an
// ellipse.
const char* const kVignetteShader = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform float vignetteStart;
uniform float vignetteEnd;
void main() {
    vec4 color = texture2D(inputImageTexture, textureCoordinate);
    float amount = smoothstep(vignetteStart, vignetteEnd, distance(textureCoordinate, vec2(0.5)));
    gl_FragColor = vec4(mix(color.rgb, vec3(0.0), amount), color.a);
}
)";

class KuwaharaFilter : public Filter {
public:
    KuwaharaFilter() : Filter("KuwaharaRadius3Filter", kKuwaharaShader) {}

protected:
    // The shader steps from texel to texel in texture coordinates, so it needs the reciprocal of
    // the size: 1/1280 and 1/720 for 1280x720. The size is asked for at each call, so a change of
    // output size is picked up.
    void setUniforms(FilterProgram& program) override {
        const FrameSize size = outputSize();
        glUniform2f(program.uniformIndex("texelSize"), 1.0f / float(size.width), 1.0f / float(size.height));
    }
    // The shader reads 49 texels for each pixel. A colour conversion folded into it would have to
    // run for every one of those reads instead of once per pixel.
    bool fusesSourceConversion() const override { return false; }
};

class VignetteFilter : public Filter {
public:
    VignetteFilter() : Filter("VignetteFilter", kVignetteShader) {}

protected:
    // Start must be below end, because smoothstep is undefined otherwise. Up to start the picture
    // is untouched, and from end outwards it is black.
    void setUniforms(FilterProgram& program) override {
        glUniform1f(program.uniformIndex("vignetteStart"), kVignetteStart);
        glUniform1f(program.uniformIndex("vignetteEnd"), kVignetteEnd);
    }
};

// Lookup textures by picture name, made once on the processing queue.
GLuint lookupTexture(const std::string& name) {
    // Entries stay in the map and their textures aren't deleted here, so a returned name can be
    // bound again for each frame. The identity fallback is stored under the name too, so a missing
    // picture is searched for and logged once.
    static std::map<std::string, GLuint> textures;
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    std::optional<Image> picture;
    const std::string path = fnd::bundle::pathForResource(name, "png");
    if (!path.empty()) picture = loadPNG(path);
    // lookUp() has the layout built in: 8x8 tiles of 64x64 cells. A picture of another size would
    // be sampled in the wrong cells, so it is turned down.
    if (!picture || picture->width != 512 || picture->height != 512) {
        fnd::consoleWrite("gl: lookup picture " + name + " missing or not 512x512; the look changes nothing");
        picture = Image(512, 512);
        picture->rgba = identityLookupPixels();
    }
    // Linear filtering blends between red and green cells inside a tile. Blue neighbours lie in
    // different tiles, which is why the shader mixes those itself.
    const GLuint texture = textureFromImage(*picture, GL_LINEAR, GL_CLAMP_TO_EDGE);
    textures[name] = texture;
    return texture;
}

}  // namespace

SaturationFilter::SaturationFilter() : Filter("SaturationFilter", kSaturationShader) {}

void SaturationFilter::setUniforms(FilterProgram& program) {
    glUniform1f(program.uniformIndex("saturation"), saturation_);
}

// The base is built before lookupNames_, so the size is read while the argument still holds its
// names; the move comes after it.
LookupFilter::LookupFilter(std::string kindName, std::vector<std::string> lookupNames)
    : Filter(std::move(kindName),
             std::string(kLookupFunction) + (lookupNames.size() > 1 ? kTwoLookupsMain : kOneLookupMain)),
      lookupNames_(std::move(lookupNames)) {}

void LookupFilter::setUniforms(FilterProgram& program) { glUniform1f(program.uniformIndex("intensity"), intensity_); }

void LookupFilter::bindExtraTextures(FilterProgram& program) {
    // Names past the second are ignored, since the shader has two tables at most. They use units 6
    // and 7, clear of units 4 and 5, where YUVSource keeps its planes.
    for (std::size_t i = 0; i < lookupNames_.size() && i < 2; ++i) {
        // The unit is selected before lookupTexture() runs, because making a texture for the first
        // time binds it to whichever unit is active.
        glActiveTexture(GLenum(GL_TEXTURE6 + i));
        glBindTexture(GL_TEXTURE_2D, lookupTexture(lookupNames_[i]));
        glUniform1i(program.uniformIndex(i == 0 ? "lookupTexture" : "lookupTexture2"), GLint(6 + i));
    }
}

// Builds the table that lookUp() maps onto itself, so a filter using it leaves colours as they
// were, apart from rounding.
std::vector<std::uint8_t> identityLookupPixels() {
    std::vector<std::uint8_t> pixels(512u * 512u * 4u);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t(y) * 512 + std::size_t(x)) * 4;
            // The tile gives blue, the place inside it red and green. Pixel (130, 70) is in tile
            // column 2, row 1, so blue is 10, red 2 and green 6; scaled from 0..63 to 0..255 they
            // are stored as 40, 8 and 24.
            const int blue = (y / 64) * 8 + x / 64;
            p[0] = std::uint8_t((x % 64) * 255 / 63);
            p[1] = std::uint8_t((y % 64) * 255 / 63);
            p[2] = std::uint8_t(blue * 255 / 63);
            p[3] = 255;
        }
    }
    return pixels;
}

FilterRegistry& FilterRegistry::shared() {
    static FilterRegistry registry;
    return registry;
}

// Holds factories and not filters, so each request gets an object with its own settings and
// targets. The order here is the order kindNames() reports.
FilterRegistry::FilterRegistry() {
    factories_ = {
        {"SaturationFilter", [] { return std::make_shared<SaturationFilter>(); }},
        {"SoftEleganceFilter",
         [] {
             return std::make_shared<LookupFilter>(
                 "SoftEleganceFilter", std::vector<std::string>{"lookup_soft_elegance_1", "lookup_soft_elegance_2"});
         }},
        {"LookupFilterA",
         [] { return std::make_shared<LookupFilter>("LookupFilterA", std::vector<std::string>{"lookup_a"}); }},
        {"LookupFilterB",
         [] { return std::make_shared<LookupFilter>("LookupFilterB", std::vector<std::string>{"lookup_b"}); }},
        {"GrayscaleFilter", [] { return std::make_shared<Filter>("GrayscaleFilter", kGrayscaleShader); }},
        {"KuwaharaRadius3Filter", [] { return std::make_shared<KuwaharaFilter>(); }},
        {"VignetteFilter", [] { return std::make_shared<VignetteFilter>(); }},
    };
}

// Returns null for an unknown name. Names are compared exactly, including case.
FilterPtr FilterRegistry::makeFilter(const std::string& kindName) const {
    for (const auto& [name, factory] : factories_)
        if (name == kindName) return factory();
    return nullptr;
}

bool FilterRegistry::hasKind(const std::string& kindName) const {
    for (const auto& entry : factories_)
        if (entry.first == kindName) return true;
    return false;
}

std::vector<std::string> FilterRegistry::kindNames() const {
    std::vector<std::string> names;
    for (const auto& entry : factories_) names.push_back(entry.first);
    return names;
}

}  // namespace gl
