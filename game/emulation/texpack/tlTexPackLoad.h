#pragma once
// Creating a slot texture from an image file or from pack bytes, shared by the logos, the
// replacement textures and the replacement hooks.
#include <cstdint>
#include <string>

#include "game/engine/rendercore/RenderResource.h"

// Reads the resource (lower-cased, resolved by GetResourcePath) and creates the 2D texture
// from it. False, with a log line, when the file is missing or does not decode; the
// texture object then holds no pixels.
bool TexPackCreateFromFile(Quelm::RenderCore::Texture* texture, const std::string& name, int format, int levels,
                           int flags);
// The same from bytes already in memory; id names the image in the log.
bool TexPackCreateFromBytes(Quelm::RenderCore::Texture* texture, const uint8_t* data, uint32_t size, int format,
                            int levels, int flags, int id);
