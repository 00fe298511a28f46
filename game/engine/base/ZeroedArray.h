#pragma once
// A fixed array whose elements start as all-zero bytes, for tables that are large but only
// partly used. Value-initialising `new T[n]()` writes zeros over every element, and so takes
// real memory for the whole table at once; a block taken with calloc is already zero when it
// comes fresh from the system, so only the pages that are written later take memory.
//
// Only for plain records whose default value is all zero bytes (null pointers, zero numbers,
// empty character arrays): such a type is an implicit-lifetime type, so the zeroed block holds
// its objects without a constructor run.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace Quelm::Base {

template <typename T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a zeroed array holds plain records only");
    static_assert(std::is_aggregate_v<T> || std::is_scalar_v<T>, "elements must be creatable from zero bytes");

public:
    ZeroedArray() = default;
    explicit ZeroedArray(size_t count) { reset(count); }
    ~ZeroedArray() { std::free(data_); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    // Drops the elements and takes count zeroed ones.
    void reset(size_t count) {
        std::free(data_);
        data_ = nullptr;
        count_ = 0;
        if (count == 0) return;
        data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
        if (data_ == nullptr) throw std::bad_alloc();
        count_ = count;
    }

    T* get() const { return data_; }
    size_t size() const { return count_; }
    T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t count_ = 0;
};

} // namespace Quelm::Base
