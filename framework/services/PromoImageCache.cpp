/*
 * Fetches pictures by URL and keeps them in two layers: decoded pixels in memory and the original
 * encoded bytes on disk. The loader turns the URL into a key, tries memory, then disk, and only
 * then starts a transfer. A Download gathers the body, decodes it, stores a good result in the
 * shared cache and passes the outcome to the main queue. Both layers are trimmed after a store,
 * memory by last use and disk by file time.
 */
#include "framework/services/PromoImageCache.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "framework/core/PlatformTies.h"
#include "framework/netlib/Data.h"
#include "framework/netlib/FileUtils.h"
#include "framework/services/KwqPromoDataParser.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace WyxExtension {

namespace fs = std::filesystem;

PromoImage PromoDecodeImage(const uint8_t* bytes, size_t size) {
    // The decoder takes its length as an int, so a size above the largest 32-bit signed value is
    // refused before the cast.
    if (bytes == nullptr || size == 0 || size > 0x7fffffff) return nullptr;
    int w = 0, h = 0, comp = 0;
    const int len = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, len, &w, &h, &comp)) return nullptr;
    // The header's dimensions are checked first, so a small file that claims a huge picture costs
    // no large allocation. The pixel limit comes on top of the side limit: 4096 x 2048 is exactly
    // 8388608 pixels and passes, 4096 x 2049 does not.
    if (w <= 0 || h <= 0 || w > PromoImageCache::kMaxSide || h > PromoImageCache::kMaxSide) return nullptr;
    // The decoded size is bounded before any pixel is decoded.
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > PromoImageCache::kMaxPixels) return nullptr;
    // The final 4 forces four channels whatever the file holds, which is why the copy below takes
    // w * h * 4 bytes.
    stbi_uc* pixels = stbi_load_from_memory(bytes, len, &w, &h, &comp, 4);
    if (pixels == nullptr) return nullptr;
    auto image = std::make_shared<zvp::Image>();
    image->pixelWidth = w;
    image->pixelHeight = h;
    image->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    stbi_image_free(pixels);
    return image;
}

PromoImageCache& PromoImageCache::sharedImageCache() {
    // Never deleted, so no destructor runs at exit and late users still find the cache.
    static PromoImageCache* cache = new PromoImageCache();
    return *cache;
}

// Only joins the parts. The key is not checked here, so callers that touch the disk test it with
// SafeKey first.
std::string PromoImageCache::diskPathForKey(const std::string& key) const {
    return (fs::path(zvp::Paths::CachesDir()) / "com.zipvane.promo.images" / key).string();
}

namespace {
// Has to give the same figure when a picture enters and when it leaves, or memoryBytes_ would
// drift.
size_t ImageBytes(const PromoImage& image) { return image ? image->rgba.size() + sizeof(zvp::Image) : 0; }
bool SafeKey(const std::string& key) {
    return !key.empty() && key.find('/') == std::string::npos && key != "." && key != "..";
}
} // namespace

PromoImage PromoImageCache::imageFromMemoryCacheForKey(const std::string& key) const {
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    // A counter and not a time, so no two uses tie. Looking a picture up counts as a use, which is
    // why a const method changes it.
    it->second.lastUse = ++useClock_;
    return it->second.image;
}

void PromoImageCache::putInMemory(const std::string& key, const PromoImage& image) {
    auto it = memory_.find(key);
    if (it != memory_.end()) {
        // The old picture's bytes come off before the new one's go on; otherwise replacing a key
        // would count it twice.
        memoryBytes_ -= ImageBytes(it->second.image);
        memory_.erase(it);
    }
    memory_[key] = Entry{image, ++useClock_};
    memoryBytes_ += ImageBytes(image);
    // The least recently used pictures go first; the one just stored always stays.
    while ((memoryBytes_ > kMaxMemoryBytes || memory_.size() > kMaxMemoryImages) && memory_.size() > 1) {
        // With more than one entry left, at least one has another key, so the scan finds a victim.
        // Three pictures of 32 MiB already exceed the 96 MiB bound, because ImageBytes adds the
        // size of the Image object, so storing the third drops the least recently used.
        auto oldest = memory_.end();
        for (auto e = memory_.begin(); e != memory_.end(); ++e)
            if (e->first != key && (oldest == memory_.end() || e->second.lastUse < oldest->second.lastUse)) oldest = e;
        memoryBytes_ -= ImageBytes(oldest->second.image);
        memory_.erase(oldest);
    }
}

void PromoImageCache::trimDisk(const std::string& keep) {
    const fs::path folder = fs::path(zvp::Paths::CachesDir()) / "com.zipvane.promo.images";
    std::error_code ec;
    struct File {
        fs::path path;
        fs::file_time_type time;
        uintmax_t size;
    };
    std::vector<File> files;
    uintmax_t total = 0;
    // The error_code forms keep file system failures from throwing. A missing folder gives an
    // empty list and nothing to trim.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const uintmax_t size = it->file_size(e2);
        if (e2) continue;
        files.push_back(File{it->path(), it->last_write_time(e2), size});
        total += size;
    }
    // Oldest write first. Reading a file does not renew its place, unlike a lookup in memory.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    size_t count = files.size();
    for (const File& f : files) {
        // Both bounds must hold before it stops: with 130 small files, two are removed and the
        // loop ends at 128.
        if (total <= kMaxDiskBytes && count <= kMaxDiskImages) break;
        if (f.path.filename() == keep) continue;
        std::error_code e3;
        // The totals shrink only for a file that was really removed; after a failure the loop goes
        // on to the next oldest.
        if (fs::remove(f.path, e3)) {
            total -= f.size;
            --count;
        }
    }
}

PromoImage PromoImageCache::imageFromCacheForKey(const std::string& key) {
    if (!SafeKey(key)) return nullptr;
    if (auto image = imageFromMemoryCacheForKey(key)) return image;
    std::vector<uint8_t> bytes;
    if (!readDiskBytes(key, &bytes)) return nullptr;
    // A disk copy that does not decode counts as absent, so loadImageWithURL goes on to download
    // the picture.
    auto image = PromoDecodeImage(bytes.data(), bytes.size());
    if (image) putInMemory(key, image);
    return image;
}

bool PromoImageCache::readDiskBytes(const std::string& key, std::vector<uint8_t>* bytes) const {
    // Cleared first, so a false result leaves the caller with an empty vector and no old bytes.
    bytes->clear();
    if (!SafeKey(key)) return false;
    std::error_code ec;
    const fs::path path = diskPathForKey(key);
    const uintmax_t size = fs::file_size(path, ec);
    // A file larger than any download the loader accepts was not written by it.
    if (ec || size > kMaxEncodedBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
    // Cut to what was actually read, in case the file became shorter after its size was taken.
    bytes->resize(static_cast<size_t>(in.gcount()));
    return true;
}

bool PromoImageCache::storeImage(const PromoImage& image, const std::vector<uint8_t>& encoded, const std::string& key) {
    // Keys are file names in the cache folder: never a path.
    if (!image || !SafeKey(key)) return false;
    // Memory comes before the disk, so a failed write still leaves the picture available for this
    // run.
    putInMemory(key, image);
    // Without the encoded bytes only the memory copy is kept: an empty file would spoil
    // the disk copy.
    if (encoded.empty()) return true;
    const fs::path target = diskPathForKey(key);
    std::error_code ec;
    // The error is not examined here; if the folder could not be made, the write below fails and
    // reports it.
    fs::create_directories(target.parent_path(), ec);
    // The runtime's writer: a unique temporary file beside the target, renamed over it.
    netlib::Data bytes;
    bytes.copy(encoded.data(), static_cast<ssize_t>(encoded.size()));
    if (!netlib::FileUtils::getInstance()->writeDataToFile(bytes, target.string())) return false;
    // Runs after the write so that the new file is counted, and passes its key so that this file
    // is not the one removed.
    trimDisk(key);
    return true;
}

void PromoImageCache::clearMemory() {
    memory_.clear();
    // Must be zeroed along with the map, since putInMemory adds to it. Callers that hold a picture
    // keep it alive through their shared pointer.
    memoryBytes_ = 0;
}

void PromoImageCache::clearDisk() {
    std::error_code ec;
    fs::remove_all(fs::path(zvp::Paths::CachesDir()) / "com.zipvane.promo.images", ec);
}

// One running download: it listens to the transfer it owns, and is itself owned by the loader's
// running_ map. The transfer is declared last and so destroyed first, while the fields its
// callbacks write to still exist.
struct PromoImageLoader::Download : netlib::network::UrlTransferListener {
    PromoImageLoader* owner = nullptr;
    std::string url;
    Completion completion;
    long status = 0;
    std::vector<uint8_t> body;
    std::unique_ptr<netlib::network::UrlTransfer> transfer;

    void transferDidReceiveResponse(const netlib::network::UrlResponse& response) override {
        status = response.statusCode;
    }
    void transferDidReceiveData(std::vector<uint8_t>&& chunk) override {
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    void transferDidWriteData(int64_t, int64_t, int64_t) override {}
    void transferDidResumeAtOffset(int64_t, int64_t) override {}
    void transferDidComplete(const PromoError* error) override {
        PromoImage image;
        PromoError failure;
        bool failed = false;
        // The checks run from the most to the least specific cause. A 404 with an HTML page as its
        // body is reported as the status error and not as an undecodable image.
        if (error != nullptr) {
            failure = *error;
            failed = true;
        } else if (status >= 400) {
            failure = AdServerCommunicator::errorForStatusCode(status);
            failed = true;
        } else if (!(image = PromoDecodeImage(body.data(), body.size()))) {
            failure = PromoError{kAdServerCommunicatorErrorDomain, -1, "Downloaded image is not decodable"};
            failed = true;
        }
        // Uses the same key function as the lookup in loadImageWithURL. The result is ignored: the
        // caller gets the picture even if the disk write failed.
        if (!failed) PromoImageCache::sharedImageCache().storeImage(image, body, KwqPromoCacheKey(url));
        // Moved out of the object because the task below erases this Download before it calls the
        // completion.
        auto done = std::move(completion);
        auto bytes = std::move(body);
        // The transfer cannot be destroyed from inside its own delivery: the entry goes
        // away on the main queue, before the completion runs.
        WyxExtension::INTERNAL_WYX_runOnMain(
            [owner = owner, self = this, done = std::move(done), image, bytes = std::move(bytes), failed, failure] {
                // The pointer serves only as a map key here. If cancelAll has already emptied the
                // map, the erase does nothing.
                owner->running_.erase(self);
                if (done) done(image, bytes, failed ? &failure : nullptr, PromoImageCacheType::None);
            });
    }
};

PromoImageLoader& PromoImageLoader::sharedLoader() {
    static PromoImageLoader* loader = new PromoImageLoader();
    return *loader;
}

void PromoImageLoader::loadImageWithURL(const std::string& url, Completion completion) {
    const std::string key = KwqPromoCacheKey(url);
    auto& cache = PromoImageCache::sharedImageCache();
    PromoImageCacheType type = PromoImageCacheType::Memory;
    PromoImage cached = cache.imageFromMemoryCacheForKey(key);
    if (!cached) {
        cached = cache.imageFromCacheForKey(key);
        // Memory has just missed, so a picture found by this second call came from the disk.
        type = PromoImageCacheType::Disk;
    }
    if (cached) {
        std::vector<uint8_t> bytes;
        // Completions receive the encoded bytes even on a memory hit, and these exist only on
        // disk. When that copy is gone, the vector is empty and the picture is still delivered.
        cache.readDiskBytes(key, &bytes);
        WyxExtension::INTERNAL_WYX_runOnMain(
            [completion = std::move(completion), cached, bytes = std::move(bytes), type] {
                if (completion) completion(cached, bytes, nullptr, type);
            });
        return;
    }
    auto download = std::make_unique<Download>();
    download->owner = this;
    download->url = url;
    download->completion = std::move(completion);
    netlib::network::UrlRequest request;
    request.url = url;
    request.timeoutSeconds = 15;
    // The same limit readDiskBytes applies, so a body accepted here is not too large to be read
    // back from disk.
    request.maxBodyBytes = static_cast<int64_t>(PromoImageCache::kMaxEncodedBytes);
    download->transfer = std::make_unique<netlib::network::UrlTransfer>(request, download.get());
    Download* raw = download.get();
    // Entered before start() so that the map owns the download by the time callbacks can arrive.
    // Moving the unique_ptr does not move the object, so raw and the transfer's listener pointer
    // stay valid.
    running_[raw] = std::move(download);
    if (!raw->transfer->start()) {
        // The completion is taken out first, because the erase destroys the object raw points to.
        auto done = std::move(raw->completion);
        running_.erase(raw);
        const PromoError failure{kAdServerCommunicatorErrorDomain, -1, "The image request could not start"};
        WyxExtension::INTERNAL_WYX_runOnMain([done = std::move(done), failure] {
            if (done) done(nullptr, {}, &failure, PromoImageCacheType::None);
        });
    }
}

void PromoImageLoader::cancelAll() {
    // Each transfer is cancelled while it and its listener still exist; clear() then destroys
    // both.
    for (auto& [raw, download] : running_) download->transfer->cancel();
    running_.clear();
}

} // namespace WyxExtension
