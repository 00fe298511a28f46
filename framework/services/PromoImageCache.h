#pragma once
// The grid's images: a shared cache in memory and on disk (the caches folder) and a shared
// loader that answers from the cache or downloads and decodes the image, handing its
// completion to the main queue.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/services/AdServerCommunicator.h"
#include "platform/uikit/View.h"

namespace WyxExtension {

using PromoImage = std::shared_ptr<const zvp::Image>;

// Decodes PNG, JPEG, GIF or BMP bytes; null for anything unreadable or too large.
PromoImage PromoDecodeImage(const uint8_t* bytes, size_t size);

class PromoImageCache {
public:
    // Pictures beyond this many pixels a side are refused before decoding.
    static constexpr int kMaxSide = 8192;
    // And beyond this many pixels in all (32 MiB decoded): a full-screen picture of the
    // largest tablet fits.
    static constexpr uint64_t kMaxPixels = 8u << 20;
    // A download (or a disk copy) larger than this is refused.
    static constexpr size_t kMaxEncodedBytes = 16u << 20;
    // The cache's bounds: the least recently used pictures leave memory, the oldest files
    // leave the disk.
    static constexpr size_t kMaxMemoryBytes = 96u << 20;
    static constexpr size_t kMaxMemoryImages = 64;
    static constexpr uintmax_t kMaxDiskBytes = 64u << 20;
    static constexpr size_t kMaxDiskImages = 128;

    static PromoImageCache& sharedImageCache();

    // Memory first, then disk (which brings the image back into memory); null when absent.
    PromoImage imageFromCacheForKey(const std::string& key);
    PromoImage imageFromMemoryCacheForKey(const std::string& key) const;
    // Stores the image in memory and its encoded bytes on disk (a temporary file renamed).
    // False when the disk write failed; the memory copy is kept all the same.
    bool storeImage(const PromoImage& image, const std::vector<uint8_t>& encoded, const std::string& key);
    std::string diskPathForKey(const std::string& key) const;
    // The encoded bytes of the disk copy; false when there is none (or it is too large).
    bool readDiskBytes(const std::string& key, std::vector<uint8_t>* bytes) const;
    void clearMemory();
    void clearDisk();
    size_t memoryCount() const { return memory_.size(); }
    size_t memoryBytes() const { return memoryBytes_; }

private:
    struct Entry {
        PromoImage image;
        uint64_t lastUse = 0;
    };
    void putInMemory(const std::string& key, const PromoImage& image);
    void trimDisk(const std::string& keep);
    mutable std::map<std::string, Entry> memory_;
    mutable uint64_t useClock_ = 0;
    size_t memoryBytes_ = 0;
};

enum class PromoImageCacheType { None, Disk, Memory };

class PromoImageLoader {
public:
    using Completion = std::function<void(const PromoImage& image, const std::vector<uint8_t>& encoded,
                                          const PromoError* error, PromoImageCacheType cacheType)>;
    static PromoImageLoader& sharedLoader();

    // The completion runs once, on the main queue. The loader keeps what it downloads in
    // the shared cache under the key of the URL text.
    void loadImageWithURL(const std::string& url, Completion completion);
    size_t runningCount() const { return running_.size(); }
    void cancelAll();

private:
    struct Download;
    std::map<Download*, std::unique_ptr<Download>> running_;
};

} // namespace WyxExtension
