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

    static PromoImageCache& sharedImageCache();

    // Memory first, then disk (which brings the image back into memory); null when absent.
    PromoImage imageFromCacheForKey(const std::string& key);
    PromoImage imageFromMemoryCacheForKey(const std::string& key) const;
    // Stores the image in memory and its encoded bytes on disk (a temporary file renamed).
    // False when the disk write failed; the memory copy is kept all the same.
    bool storeImage(const PromoImage& image, const std::vector<uint8_t>& encoded, const std::string& key);
    std::string diskPathForKey(const std::string& key) const;
    void clearMemory();
    void clearDisk();

private:
    std::map<std::string, PromoImage> memory_;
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
