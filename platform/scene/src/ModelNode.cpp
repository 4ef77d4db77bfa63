/*
 * Loads a model file through Assimp and turns it into a tree of scene nodes with at most one
 * animation. load() imports the file, then a Loader walks the imported nodes: build() makes the
 * tree, meshNode() and mesh() convert geometry and material, and texture() finds the picture.
 * animation() comes last because it looks up the nodes by the names build() recorded. One unusable
 * mesh fails the whole load, while a missing texture leaves the mesh untextured. The import is
 * freed when load() returns, so geometry and keys are copied out.
 */
#include "scene/ModelNode.h"

#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "GlmBridge.h"
#include "fnd/Console.h"
#include "fnd/Container.h"

namespace scene {

namespace {

// An animation longer than this many frames (about an hour) is cut there.
constexpr unsigned kMaxModelFrames = 108000;
// mesh() takes triangles only, which the triangulation provides. Normals are generated just for
// meshes that come without them.
constexpr unsigned kModelImportFlags = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_ValidateDataStructure;

// Holds the state of one load. The ai pointer is borrowed from load() and must not be used after
// it.
struct Loader {
    const aiScene* ai = nullptr;
    std::filesystem::path folder;
    // Filled by build() and read by animation(), so build() has to run first.
    std::map<std::string, std::weak_ptr<Node>> byName;
    std::map<unsigned, TexturePtr> embedded;
    std::string error;

    TexturePtr texture(const aiMaterial* material) {
        aiString file;
        // The base colour of physically based materials is preferred, with the older diffuse slot
        // as the fallback.
        if (aiGetMaterialTexture(material, aiTextureType_BASE_COLOR, 0, &file) != AI_SUCCESS &&
            aiGetMaterialTexture(material, aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS)
            return nullptr;
        std::string name = file.C_Str();
        // Finds pictures stored inside the model file, whether the material names them by index,
        // as in "*0", or by file name.
        if (const aiTexture* t = ai->GetEmbeddedTexture(file.C_Str())) {
            // Compressed pictures only (height 0): the texels of the others
            // are not PNG bytes.
            if (t->mHeight != 0) return nullptr;
            // For a compressed picture mWidth is its length in bytes, not a width in pixels.
            return Texture::fromPNGBytes(reinterpret_cast<const std::uint8_t*>(t->pcData), t->mWidth, name);
        }
        std::filesystem::path beside = folder / name;
        std::error_code ec;
        // The error_code form gives false for a path that cannot be examined, where the other form
        // would throw.
        if (std::filesystem::is_regular_file(beside, ec)) return Texture::fromFile(beside.string());
        // As a last resort the folder is dropped and the bare name is sought among the resources:
        // "textures/wood.png" becomes "wood.png".
        return Texture::named(std::filesystem::path(name).filename().string());
    }

    // Copies one mesh into the scene's flat arrays. On null, error holds the reason that load()
    // reports.
    MeshPtr mesh(const aiMesh* m) {
        // The same vertex limit as in Mesh::valid(), tested before anything is copied.
        if (!m->HasPositions() || !m->HasFaces() || m->mNumVertices > 65535) {
            error = "mesh \"" + std::string(m->mName.C_Str()) + "\" has no triangles or more than 65535 vertices";
            return nullptr;
        }
        auto out = std::make_shared<Mesh>();
        for (unsigned i = 0; i < m->mNumVertices; ++i) {
            const aiVector3D& p = m->mVertices[i];
            out->positions.insert(out->positions.end(), {p.x, p.y, p.z});
            if (m->HasNormals()) {
                const aiVector3D& n = m->mNormals[i];
                bool finite = std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
                // A normal that is not finite becomes (0, 0, 1), the default interleave() uses for
                // meshes without normals.
                out->normals.insert(out->normals.end(), {finite ? n.x : 0, finite ? n.y : 0, finite ? n.z : 1});
            }
            // Only the first set of texture coordinates is taken, and only two of its components.
            if (m->HasTextureCoords(0)) {
                const aiVector3D& t = m->mTextureCoords[0][i];
                out->texCoords.insert(out->texCoords.end(), {t.x, t.y});
            }
            if (m->HasVertexColors(0)) {
                const aiColor4D& c = m->mColors[0][i];
                out->colors.insert(out->colors.end(), {c.r, c.g, c.b, c.a});
            }
        }
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines left by the triangulation
            // With at most 65535 vertices, an index that lies within the mesh fits in 16 bits.
            for (unsigned k = 0; k < 3; ++k) out->indices.push_back(std::uint16_t(face.mIndices[k]));
        }
        if (!out->valid()) {
            error = "mesh \"" + std::string(m->mName.C_Str()) + "\" is inconsistent";
            return nullptr;
        }
        return out;
    }

    std::shared_ptr<MeshNode> meshNode(std::string name, unsigned meshIndex) {
        const aiMesh* m = ai->mMeshes[meshIndex];
        MeshPtr data = mesh(m);
        if (!data) return nullptr;
        auto node = std::make_shared<MeshNode>(std::move(name), data);
        if (m->mMaterialIndex < ai->mNumMaterials) {
            const aiMaterial* material = ai->mMaterials[m->mMaterialIndex];
            aiColor4D c;
            // Tries the base colour, then the diffuse colour. If the material has neither, the
            // node keeps its own default.
            if (material->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || material->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
                node->setDiffuseColor({c.r, c.g, c.b, c.a});
            if (material->Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) node->setEmissionColor({c.r, c.g, c.b, 1});
            float shininess = 0;
            if (material->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS) node->setShininess(shininess);
            // A null texture is no error here, so the load goes on.
            node->setTexture(texture(material));
        }
        return node;
    }

    static void setPose(Node& node, const aiMatrix4x4& m) {
        aiVector3D scaling, position;
        aiQuaternion rotation;
        // The node keeps location, scale and Euler degrees rather than a matrix, so the transform
        // is taken apart. glm::quat takes w first.
        m.Decompose(scaling, rotation, position);
        node.setLocation({position.x, position.y, position.z});
        node.setScale({scaling.x, scaling.y, scaling.z});
        node.setRotation(detail::eulerDegreesFromQuat(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z)));
    }

    // A file node with one mesh becomes a mesh node of its name; with
    // several, a node holding one mesh node per mesh.
    NodePtr build(const aiNode* n) {
        std::string name = n->mName.C_Str();
        NodePtr node;
        if (n->mNumMeshes == 1) {
            node = meshNode(name, n->mMeshes[0]);
            if (!node) return nullptr;
        } else {
            node = std::make_shared<Node>(name);
            for (unsigned i = 0; i < n->mNumMeshes; ++i) {
                // The parts of a node "wheel" are called "wheel-0", "wheel-1" and so on. They are
                // not entered in byName, so animation channels move the whole node.
                auto part = meshNode(name + "-" + std::to_string(i), n->mMeshes[i]);
                if (!part) return nullptr;
                node->addChild(part);
            }
        }
        setPose(*node, n->mTransformation);
        // emplace() keeps the first entry, so among nodes of equal name the first one reached,
        // parents before children, gets the animation.
        byName.emplace(name, node);
        for (unsigned i = 0; i < n->mNumChildren; ++i) {
            auto child = build(n->mChildren[i]);
            // A failure deep in the tree is passed up through each level, and error already holds
            // its cause.
            if (!child) return nullptr;
            node->addChild(child);
        }
        return node;
    }

    // Converts the file's first animation and ignores further ones. Returns null if there is none
    // or if no channel matches a node.
    std::unique_ptr<Animation> animation() {
        if (!ai->HasAnimations()) return nullptr;
        const aiAnimation* a = ai->mAnimations[0];
        // Files may leave the rate at 0; their key times are then read as milliseconds.
        double ticks = a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 1000.0;
        // Frames count from 1: time 0 is frame 1, and 2000 ticks at 1000 a second are 2 seconds,
        // hence frame 2 * kFramesPerSecond + 1.
        auto frameOf = [&](double time) { return time / ticks * Animation::kFramesPerSecond + 1.0; };
        std::vector<Animation::Channel> channels;
        double lastFrame = 1;
        for (unsigned c = 0; c < a->mNumChannels; ++c) {
            const aiNodeAnim* na = a->mChannels[c];
            auto it = byName.find(na->mNodeName.C_Str());
            if (it == byName.end()) continue;
            Animation::Channel ch;
            ch.node = it->second;
            for (unsigned k = 0; k < na->mNumPositionKeys; ++k) {
                const auto& key = na->mPositionKeys[k];
                ch.locations.push_back({frameOf(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
            }
            for (unsigned k = 0; k < na->mNumScalingKeys; ++k) {
                const auto& key = na->mScalingKeys[k];
                ch.scales.push_back({frameOf(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
            }
            for (unsigned k = 0; k < na->mNumRotationKeys; ++k) {
                const auto& key = na->mRotationKeys[k];
                // Stored as x, y, z, w, so index 3 is the real part.
                ch.rotations.push_back({frameOf(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w}});
            }
            // Keys from the file: finite ones only, in time order.
            auto finite = [](float v) { return std::isfinite(v); };
            auto dropBad = [&](auto& keys, auto valueOk) {
                // Bad keys have to go before the sort: a NaN frame compares false with everything
                // and would break the ordering that stable_sort needs.
                std::erase_if(keys, [&](const auto& k) { return !std::isfinite(k.frame) || !valueOk(k); });
                // Stable, so keys on the same frame stay in the file's order.
                std::stable_sort(keys.begin(), keys.end(), [](const auto& k1, const auto& k2) { return k1.frame < k2.frame; });
                // After the sort the last key is the latest. The cap limits the animation's length
                // and leaves later keys in the channel.
                if (!keys.empty()) lastFrame = std::max(lastFrame, std::min(keys.back().frame, double(kMaxModelFrames)));
            };
            auto vectorOk = [&](const Animation::VectorKey& k) { return finite(k.value.x) && finite(k.value.y) && finite(k.value.z); };
            dropBad(ch.locations, vectorOk);
            dropBad(ch.scales, vectorOk);
            dropBad(ch.rotations, [&](const Animation::RotationKey& k) {
                return finite(k.quaternion[0]) && finite(k.quaternion[1]) && finite(k.quaternion[2]) && finite(k.quaternion[3]);
            });
            channels.push_back(std::move(ch));
        }
        if (channels.empty()) return nullptr;
        // The length is the latest key's frame, rounded: 60.4 gives 60. It is at least 1, as
        // lastFrame starts there.
        return std::make_unique<Animation>(std::move(channels), unsigned(std::lround(lastFrame)));
    }
};

}  // namespace

ModelNode::~ModelNode() = default;

// Returns null on failure, after logging the reason and storing it in error if that is given.
std::shared_ptr<ModelNode> ModelNode::load(const std::string& path, std::string name, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<ModelNode> {
        fnd::consoleLog("scene: model \"%s\" not loaded: %s", path, why);
        if (error) *error = why;
        return nullptr;
    };
    // Assimp's C interface (AssimpLibrary.cpp opens the library at the first
    // model): it keeps the last import's error in one global.
    static std::mutex importing;
    // Held until the error text has been copied, or another thread's import could replace it. The
    // conversion that follows needs no lock.
    std::unique_lock lock(importing);
    // The deleter frees the import on each way out, the failing ones included.
    const std::unique_ptr<const aiScene, void (*)(const aiScene*)> scene(aiImportFile(path.c_str(), kModelImportFlags),
                                                                         aiReleaseImport);
    const std::string importError = scene ? "" : aiGetErrorString();
    lock.unlock();
    const aiScene* ai = scene.get();
    if (!ai || (ai->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !ai->mRootNode)
        return fail(importError.empty() ? "not a model file" : importError);
    if (!ai->HasMeshes()) return fail("no mesh");
    Loader loader;
    loader.ai = ai;
    loader.folder = std::filesystem::path(path).parent_path();
    // Without a name the model is called after its file: "models/car.obj" gives "car.obj".
    auto model = std::make_shared<ModelNode>(name.empty() ? std::filesystem::path(path).filename().string() : name);
    // The file's root carries the file's own axes: it stays a child of the
    // model node so that the model's pose is its own.
    NodePtr root = loader.build(ai->mRootNode);
    if (!root) return fail(loader.error);
    model->addChild(root);
    model->animation_ = loader.animation();
    return model;
}

// Finds the model among the bundle's resources and loads it with the resource's file name as the
// node's name.
std::shared_ptr<ModelNode> ModelNode::named(const std::string& fileName, std::string* error) {
    std::string path = fnd::bundle::pathForResource(fileName, "");
    if (path.empty()) {
        if (error) *error = "no resource " + fileName;
        fnd::consoleLog("scene: no model resource \"%s\"", fileName);
        return nullptr;
    }
    return load(path, fileName, error);
}

}  // namespace scene
