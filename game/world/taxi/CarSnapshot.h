#pragma once
// The player car as the demos and replays keep it: 240 little-endian 32-bit words of the
// console layout. Word 0 is the driver index, words 1..238 the record field by field in
// its order (16-bit fields packed two to a word, a lone one padded), word 239 the closing
// word the demo timeline reads. The pointers of the handling tables travel as the console
// addresses below; the basis and body-slot pointers are run-time values, written as 0 and
// re-made on reading (basis -> the record's own basis, slot -> none).
#include <cstddef>
#include <cstdint>

#include "game/world/CarWork.h"

constexpr int kCarSnapshotWords = 240;
constexpr int kCarRecordWords = 238;

// Program-image addresses of handling tables A, B and C per set.
constexpr uint32_t kWheelMountTableAddress = 0x8C0F0000u;   // + 0x30 x set
constexpr uint32_t kContactPointTableAddress = 0x8C0F0100u; // + 0x30 x set
constexpr uint32_t kModelListTableAddress = 0x8C0F0200u;    // + 0x38 x set

enum CarSnapshotStatus : int {
    kCarSnapshotOk = 0,
    kCarSnapshotTooShort = 1,     // fewer than 240 words
    kCarSnapshotUnknownTable = 2, // a table address that names no handling table
};

// Reads a snapshot; on an error nothing is written.
CarSnapshotStatus carWorkFromSnapshot(const uint32_t* words, size_t count, CarWork* car, int32_t* driverIndex,
                                      uint32_t* closingWord);
void carWorkToSnapshot(const CarWork& car, int32_t driverIndex, uint32_t closingWord,
                       uint32_t (&words)[kCarSnapshotWords]);
