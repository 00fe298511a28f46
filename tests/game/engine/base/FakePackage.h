#pragma once
// An in-memory package: named byte strings served as entries, with the entry semantics of
// a package (reads stop at the entry's end, seeks are not clamped). Optionally it claims a
// larger size than it delivers, to show how readers treat a short source.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/engine/base/Package.h"

namespace zvtest {

class FakePackage : public Quelm::Base::PackageFile {
public:
    explicit FakePackage(std::map<std::string, std::string> files, int* destroyed = nullptr)
        : PackageFile("fake.pak"), files_(std::move(files)), destroyed_(destroyed) {}
    ~FakePackage() override {
        for (auto* e : open_) delete e;
        if (destroyed_) ++*destroyed_;
    }

    // Every entry reports this many bytes more than it holds.
    void SetSizeLie(uint32_t extra) { sizeLie_ = extra; }
    size_t OpenCount() const { return open_.size(); }

    Quelm::Base::PackageEntry* Open(const std::string& name) override {
        auto it = files_.find(name);
        if (it == files_.end()) return nullptr;
        auto* e = new Quelm::Base::PackageEntry();
        e->size = static_cast<uint32_t>(it->second.size()) + sizeLie_;
        e->owner = this;
        e->name = name;
        open_.push_back(e);
        return e;
    }
    int Close(Quelm::Base::PackageEntry* e) override {
        auto it = std::find(open_.begin(), open_.end(), e);
        if (it != open_.end()) {
            delete e;
            open_.erase(it);
        }
        return 1;
    }
    int Read(Quelm::Base::PackageEntry* e, void* buffer, uint32_t length, uint32_t* readCount) override {
        const std::string& bytes = files_[e->name];
        uint32_t n = 0;
        if (e->position < bytes.size()) n = std::min<uint32_t>(length, bytes.size() - e->position);
        if (n) std::memcpy(buffer, bytes.data() + e->position, n);
        e->position += n;
        if (readCount) *readCount = n;
        return 1;
    }
    int Seek(Quelm::Base::PackageEntry* e, long offset, int whence) override {
        if (whence == 0)
            e->position = static_cast<uint32_t>(offset);
        else if (whence == 1)
            e->position += static_cast<uint32_t>(offset);
        else if (whence == 2)
            e->position = static_cast<uint32_t>(e->size + offset);
        return 1;
    }
    long Tell(Quelm::Base::PackageEntry* e) override { return e->position; }
    bool IsEof(Quelm::Base::PackageEntry* e) override { return e->position >= e->size; }
    long GetSize(Quelm::Base::PackageEntry* e) override { return e->size; }

private:
    std::map<std::string, std::string> files_;
    std::vector<Quelm::Base::PackageEntry*> open_;
    int* destroyed_;
    uint32_t sizeLie_ = 0;
};

} // namespace zvtest
