#pragma once
// An owned byte buffer from the C allocator, as the file utilities hand it out.
#include <sys/types.h>

#include <cstdint>

namespace netlib {

static_assert(sizeof(ssize_t) == 8, "Data sizes are signed 64-bit");

class Data {
public:
    static const Data Null;

    Data();
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Frees the own buffer and keeps a copy of the given bytes; a size of 0 or less leaves
    // the Data empty.
    void copy(const unsigned char* bytes, const ssize_t size);
    // Takes a malloc'd buffer without copying. A buffer already held is not freed: callers
    // use it on an empty Data.
    void fastSet(unsigned char* bytes, const ssize_t size);
    // Frees the own buffer and takes over the other's, leaving it empty.
    void move(Data& other);
    void clear();
    bool isNull() const;
    // Hands the buffer to the caller (who frees it with free) and leaves the Data empty.
    unsigned char* takeBuffer(ssize_t* size);

private:
    unsigned char* _bytes;
    ssize_t _size;
};

} // namespace netlib
