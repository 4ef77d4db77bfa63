// Assimp (with the Draco decoder it brings), opened at the first model read:
// only the 3D views read models.
#include <assimp/cimport.h>
#include <assimp/material.h>

#include "fnd/LazyLibrary.h"

namespace {
// constinit requires initialisation at compile time, so the object is ready even for code that
// runs during the start-up of other source files.
constinit fnd::LazyLibrary assimpLibrary{ZYR_ASSIMP_SONAME};
}  // namespace

// Each entry gives the library, return type, function name, parameter list and the arguments to
// pass on. The signature has to agree with Assimp's header, and the last list has to keep the
// parameters' order. A scene obtained from aiImportFile is owned by the caller until it goes to
// aiReleaseImport.
ZYR_LAZY_FUNCTION(assimpLibrary, const aiScene*, aiImportFile, (const char* file, unsigned int flags), (file, flags))
ZYR_LAZY_FUNCTION(assimpLibrary, void, aiReleaseImport, (const aiScene* scene), (scene))
ZYR_LAZY_FUNCTION(assimpLibrary, const char*, aiGetErrorString, (void), ())
ZYR_LAZY_FUNCTION(assimpLibrary, aiReturn, aiGetMaterialTexture,
                  (const aiMaterial* material, aiTextureType type, unsigned int index, aiString* path,
                   aiTextureMapping* mapping, unsigned int* uvIndex, ai_real* blend, aiTextureOp* op,
                   aiTextureMapMode* mapMode, unsigned int* flags),
                  (material, type, index, path, mapping, uvIndex, blend, op, mapMode, flags))
ZYR_LAZY_FUNCTION(assimpLibrary, aiReturn, aiGetMaterialColor,
                  (const aiMaterial* material, const char* key, unsigned int type, unsigned int index, aiColor4D* out),
                  (material, key, type, index, out))
ZYR_LAZY_FUNCTION(assimpLibrary, aiReturn, aiGetMaterialFloatArray,
                  (const aiMaterial* material, const char* key, unsigned int type, unsigned int index, ai_real* out,
                   unsigned int* max),
                  (material, key, type, index, out, max))
