#pragma once
// Vertex and index buffers. A dynamic buffer owns three storages and moves to the next one
// on its first update of a frame, so that with at most three frames in flight it never
// rewrites storage the GPU may still read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class MTLDevice;
class MTLBuffer;
} // namespace zvp

namespace WyxExtension::Backend {

class Buffer : public netlib::Ref {
public:
    virtual void updateData(const void* data, std::size_t size) = 0;
    virtual void updateSubData(const void* data, std::size_t offset, std::size_t size) = 0;
    virtual void usingDefaultStoredData(bool use) = 0;

    BufferUsage getUsage() const { return _usage; }
    BufferType getType() const { return _type; }
    std::size_t getSize() const { return _size; }

protected:
    Buffer(std::size_t size, BufferType type, BufferUsage usage) : _usage(usage), _type(type), _size(size) {}

    BufferUsage _usage;
    BufferType _type;
    std::size_t _size;
};

class BufferMTL : public Buffer {
public:
    BufferMTL(const std::shared_ptr<zvp::MTLDevice>& device, std::size_t size, BufferType type, BufferUsage usage);
    ~BufferMTL() override;

    // Refused (logged, nothing copied) when the bytes would pass the end of the buffer.
    void updateData(const void* data, std::size_t size) override;
    void updateSubData(const void* data, std::size_t offset, std::size_t size) override;
    void usingDefaultStoredData(bool) override {}

    const std::shared_ptr<zvp::MTLBuffer>& getMTLBuffer() const { return _mtlBuffer; }
    void beginFrame() { _bufferAlreadyFilled = false; }
    // Index of the storage now in use (dynamic buffers), for tests.
    int getCurrentFrameIndex() const { return _currentFrameIndex; }

private:
    void prepareForWrite();

    std::shared_ptr<zvp::MTLBuffer> _mtlBuffer;
    std::vector<std::shared_ptr<zvp::MTLBuffer>> _dynamicDataBuffers;
    int _currentFrameIndex = 0;
    bool _bufferAlreadyFilled = false;
};

class BufferManager {
public:
    static void addBuffer(BufferMTL* buffer);
    static void removeBuffer(BufferMTL* buffer);
    static void beginFrame();
    static const std::vector<BufferMTL*>& getBuffers() { return _buffers; }

private:
    static std::vector<BufferMTL*> _buffers;
};

} // namespace WyxExtension::Backend
