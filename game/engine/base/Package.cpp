/*
 * Routes file reads to mounted packages through one manager, created by the first mount.
 * OpenPackageEntry tries the packages in turn, and the entry it returns sends later calls back to
 * its owner, passing itself along.
 */
#include "game/engine/base/Package.h"

namespace Quelm::Base {
namespace {

PackageManager* g_packageManager = nullptr;

} // namespace

int PackageEntry::Close() { return owner ? owner->Close(this) : 0; }

int PackageEntry::Read(void* buffer, uint32_t length, uint32_t* readCount) {
    return owner ? owner->Read(this, buffer, length, readCount) : 0;
}

int PackageEntry::Seek(long offset, int whence) { return owner ? owner->Seek(this, offset, whence) : 0; }

long PackageEntry::Tell() { return owner ? owner->Tell(this) : 0; }

bool PackageEntry::IsEof() { return owner ? owner->IsEof(this) : true; }

long PackageEntry::GetSize() { return owner ? owner->GetSize(this) : 0; }

// The base Close, Read and Seek do nothing and answer 0. Read leaves readCount unwritten, so
// callers must set it beforehand.
int PackageFile::Close(PackageEntry*) { return 0; }

int PackageFile::Read(PackageEntry*, void*, uint32_t, uint32_t*) { return 0; }

int PackageFile::Seek(PackageEntry*, long, int) { return 0; }

// Entries still held by callers must not be used after this, because their owner pointer would
// dangle.
PackageManager::~PackageManager() {
    for (PackageFile* package : packages_) delete package;
}

int MountPackage(PackageFile* package) {
    if (!package) return 0;
    if (!g_packageManager) g_packageManager = new PackageManager();
    g_packageManager->Add(package);
    return 1;
}

bool HasPackages() { return g_packageManager && !g_packageManager->GetPackages().empty(); }

int UnmountAllPackages() {
    delete g_packageManager;
    // Resetting the pointer lets a later MountPackage build a fresh manager.
    g_packageManager = nullptr;
    return 1;
}

PackageEntry* OpenPackageEntry(const std::string& path) {
    if (!g_packageManager) return nullptr;
    for (PackageFile* package : g_packageManager->GetPackages()) {
        if (PackageEntry* entry = package->Open(path)) return entry;
    }
    return nullptr;
}

} // namespace Quelm::Base
