#pragma once
// Original data images read straight into the emulated console memory.
#include <cstdint>

#include "game/emulation/memory/MainMemory.h"

// Reads "data_little\<name>" into the emulated main memory at the console address; a byte
// count of 0 reads the whole file. 0 when the file opened, 1 when it did not. The read never
// goes past the end of the 16 MB block: a file or count larger than the room left from
// the address is refused whole (logged, 1, memory untouched). A file shorter than the count
// is read as far as it goes and logged. Every failure adds one to the read-error count.
int LoadGameFile(TlConsoleAddress address, const char* name, uint32_t byteCount);

// The bytes the last successful LoadGameFile read to exactly this address (0 when none):
// the extent of the image living there, against which data naming addresses inside it is
// checked.
uint32_t GetLoadedGameFileBytes(TlConsoleAddress address);

// Failed or short reads of LoadGameFile since start-up (or the last reset).
int GetGameFileReadErrors();
void ResetGameFileReadErrors();
