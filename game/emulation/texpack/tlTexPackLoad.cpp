/*
 * Fills a caller's texture with a decoded image, either from a named resource read whole into
 * memory or from bytes already held. Both routes end in CreateFromFileData and return its result,
 * and every failure except a null texture leaves a log line.
 */
#include "game/emulation/texpack/tlTexPackLoad.h"

#include <climits>

#include "game/hostlink/ResourcePaths.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/MemoryFile.h"
#include "game/hostlink/AssetMisses.h"

bool TexPackCreateFromFile(Quelm::RenderCore::Texture* texture, const std::string& name, int format, int levels,
                           int flags) {
    if (texture == nullptr) return false;
    // Raw storage, so no destructor runs at scope end: once MemoryFileCreate has run, every path
    // must reach MemoryFileRelease, which is why failures below set ok instead of returning.
    alignas(Quelm::Base::MemoryFile) unsigned char storage[sizeof(Quelm::Base::MemoryFile)];
    auto* file = reinterpret_cast<Quelm::Base::MemoryFile*>(storage);
    MemoryFileCreate(file);
    MemoryFileLoad(file, name);
    bool ok = false;
    // An empty file counts as missing, and only this branch records an asset miss.
    if (file->GetData() == nullptr || file->GetSize() == 0) {
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "Texture file %s not found.", name.c_str());
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Picture, "texture file " + name);
    } else if (file->GetSize() > size_t(INT_MAX)) {
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "Texture file %s is too large.", name.c_str());
    } else {
        ok = texture->CreateFromFileData(Quelm::RenderCore::kTexture2D, file->GetData(), int(file->GetSize()), format,
                                         levels, flags);
        if (!ok) Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "Texture file %s does not decode.", name.c_str());
    }
    MemoryFileRelease(file);
    return ok;
}

bool TexPackCreateFromBytes(Quelm::RenderCore::Texture* texture, const uint8_t* data, uint32_t size, int format,
                            int levels, int flags, int id) {
    if (texture == nullptr) return false;
    // Null, empty and over-INT_MAX input share one message and leave the texture untouched; the
    // limit keeps the int cast below from overflowing.
    if (data == nullptr || size == 0 || size > uint32_t(INT_MAX)) {
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "NewTexture %d: no pack image.", id);
        return false;
    }
    const bool ok = texture->CreateFromFileData(Quelm::RenderCore::kTexture2D, data, int(size), format, levels, flags);
    if (!ok) Quelm::Base::Log("Tevra", Quelm::Base::LOG_TRACE, "NewTexture %d: pack image does not decode.", id);
    return ok;
}
