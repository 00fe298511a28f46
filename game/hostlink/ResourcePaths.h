#pragma once
// The shell's resource paths and file wrappers. Game data lives in the bundle's data
// folder ("<resources>/data/"), stored in lower case; save files live in the Documents
// folder. Every game and emulation-layer file goes through these.
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/base/File.h"
#include "game/engine/base/MemoryFile.h"

// With packages mounted: "data/" + name, normalised (a path inside the packages).
// Otherwise: the bundle's resource folder + "/data/" + name. The name is appended as given.
// The folder is asked of the bundle at the first call and kept from then on.
std::string GetResourcePath(const std::string& name);
// Forgets the kept bundle folder, so the next GetResourcePath asks again: for a host that
// launches the game more than once in one process, and for tests that change the bundle.
void ResetResourcePathCache();
// The Documents folder + "/" + name, appended as given.
std::string GetDocumentPath(const std::string& name);

// Mounts each file of the game's package list (empty on this platform), logging
// "Package file not found!!! %s" for a missing one.
void MountPackages();
void UnmountPackages();

// GameFileCreate and MemoryFileCreate construct the object in caller storage, which must
// be raw memory (not a live object); the matching Release destroys it (closing the file,
// freeing the loaded bytes).
void GameFileCreate(Quelm::Base::File* file);
void GameFileRelease(Quelm::Base::File* file);
// Opens the lower-cased, normalised name under GetResourcePath with an engine file mode
// (1 = read); logs "File %s not exists." (module "ZV", level Error) when it fails.
bool GameFileOpen(Quelm::Base::File* file, const std::string& name, int mode);
// Reads up to length bytes; *count (when given) receives the count read.
bool GameFileRead(Quelm::Base::File* file, void* buffer, uint32_t length, uint32_t* count);
// The whole file through the calls above; false when it cannot be opened, is too large to
// hold, or reads short.
bool GameFileReadAll(const std::string& name, std::vector<uint8_t>* out);
// A game table file read whole; a missing one is logged by name.
bool ReadTableFile(const char* name, std::vector<uint8_t>* out);
// Reads a table file and hands it to its reader; a missing or refused file is logged (the
// refusal by the first of the reader's errors).
bool LoadTableFile(const char* name, bool (*set)(std::vector<uint8_t> bytes, std::vector<std::string>* errors));

// As GameFileOpen, in the Documents folder (modes 0 create "wb+", 1 read "rb", 2 write "wb").
bool SaveFileOpen(Quelm::Base::File* file, const std::string& name, int mode);
void SaveFileRelease(Quelm::Base::File* file);

void MemoryFileCreate(Quelm::Base::MemoryFile* memoryFile);
void MemoryFileRelease(Quelm::Base::MemoryFile* memoryFile);
// Loads the whole lower-cased, normalised name under GetResourcePath. Returns 1 whatever
// the outcome: a missing file leaves the memory file empty (data null, size 0).
int MemoryFileLoad(Quelm::Base::MemoryFile* memoryFile, const std::string& name);
