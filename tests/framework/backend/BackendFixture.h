#pragma once
// One stand-in GPU behind one layer for the whole test program: the backend's device is
// process-wide and takes its Metal device from the layer once.
#include <memory>

#include "framework/backend/DeviceMTL.h"
#include "platform/metal/Metal.h"

namespace zvt {

struct MetalBackend {
    std::shared_ptr<zvp::MTLDevice> gpu;
    std::shared_ptr<zvp::CAMetalLayer> layer;
    WyxExtension::Backend::DeviceMTL* device = nullptr;
};

// Created on first use: an 800 x 600 layer, frame-buffer-only mode off so captures work.
MetalBackend& metalBackend();

} // namespace zvt
