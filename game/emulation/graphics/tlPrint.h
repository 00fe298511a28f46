#pragma once
// The console library's debug printer, kept for the game's call sites: nothing is shown.
#include "game/emulation/graphics/TlTypes.h"

void* tlInitPrint(void* area, int size);
void tlPrintLocate(int column, int row);
void tlSetPrintCharSize(int width, int height);
void* tlSetPrintArea(void* area);
TlColor tlSetPrintColor(TlColor colour);
// Formats into a buffer nobody shows; returns 0.
int tlPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
