/*
 * Allocates Metal storage for vertex and index data and copies bytes into it, keeping a static
 * list of the dynamic buffers. BufferManager::beginFrame clears the filled flag of each listed
 * buffer. The next update then moves on one storage through prepareForWrite, and later updates in
 * that frame write to the same one.
 */
#include "framework/backend/BufferMTL.h"

#include <algorithm>
#include <cstring>

#include "framework/backend/Precondition.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

std::vector<BufferMTL*> BufferManager::_buffers;

void BufferManager::addBuffer(BufferMTL* buffer) { _buffers.push_back(buffer); }

void BufferManager::removeBuffer(BufferMTL* buffer) {
    auto it = std::find(_buffers.begin(), _buffers.end(), buffer);
    if (it != _buffers.end()) _buffers.erase(it);
}

void BufferManager::beginFrame() {
    for (BufferMTL* b : _buffers) b->beginFrame();
}

BufferMTL::BufferMTL(const std::shared_ptr<zvp::MTLDevice>& device, std::size_t size, BufferType type,
                     BufferUsage usage)
    : Buffer(size, type, usage) {
    if (usage == BufferUsage::DYNAMIC) {
        for (int i = 0; i < 3; ++i) _dynamicDataBuffers.push_back(device ? device->newBuffer(size, 0) : nullptr);
        _mtlBuffer = _dynamicDataBuffers[0];
        BufferManager::addBuffer(this);
    } else {
        _mtlBuffer = device ? device->newBuffer(size, 0) : nullptr;
    }
}

BufferMTL::~BufferMTL() {
    // The list holds raw pointers, so an entry left behind would make the next beginFrame touch a
    // destroyed buffer.
    if (_usage == BufferUsage::DYNAMIC) BufferManager::removeBuffer(this);
}

void BufferMTL::prepareForWrite() {
    if (_usage == BufferUsage::DYNAMIC && !_bufferAlreadyFilled) {
        // The index starts at 0, so the first writes of successive frames land in storages 1, 2,
        // 0.
        _currentFrameIndex = (_currentFrameIndex + 1) % 3;
        _mtlBuffer = _dynamicDataBuffers[std::size_t(_currentFrameIndex)];
        _bufferAlreadyFilled = true;
    }
}

void BufferMTL::updateData(const void* data, std::size_t size) {
    if (!BACKEND_REQUIRE(size <= _size, "size <= _size")) return;
    prepareForWrite();
    if (_mtlBuffer && data && size) std::memcpy(_mtlBuffer->contents(), data, size);
}

void BufferMTL::updateSubData(const void* data, std::size_t offset, std::size_t size) {
    // Testing offset first keeps _size - offset from wrapping: with _size 16 and offset 12, size 4
    // passes and 5 is refused.
    if (!BACKEND_REQUIRE(offset <= _size && size <= _size - offset, "offset + size <= _size")) return;
    prepareForWrite();
    if (_mtlBuffer && data && size) std::memcpy(_mtlBuffer->contents() + offset, data, size);
}

} // namespace WyxExtension::Backend
