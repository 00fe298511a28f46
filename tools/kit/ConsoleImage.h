#pragma once
// Console data images: files the game loads whole at a fixed console address. Each image
// owns a room (its address range in the emulated main memory); pieces of data are pinned at
// the addresses the game's code expects them at. Two pieces that overlap, a piece that
// leaves its image's room, or two rooms that overlap are errors that name both users, so a
// clash shows where it came from instead of corrupting whichever was written last.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

class ConsoleImage {
public:
    ConsoleImage(std::string name, uint32_t base, uint32_t room) : name_(std::move(name)), base_(base), room_(room) {}

    // Pins bytes at a console address. False, with Error() set, on an overlap or overflow.
    bool Pin(const std::string& user, uint32_t address, Bytes bytes);
    // Places bytes after the last piece, at the next multiple of alignment; returns the
    // address or 0 (with Error() set) when the room is full.
    uint32_t Append(const std::string& user, Bytes bytes, uint32_t alignment = 4);

    // The image's bytes from its base to the end of its last piece; gaps are zero.
    Bytes Build() const;

    const std::string& Name() const { return name_; }
    uint32_t Base() const { return base_; }
    uint32_t Room() const { return room_; }
    const std::string& Error() const { return error_; }

    struct Piece {
        std::string user;
        uint32_t address;
        Bytes bytes;
    };
    const std::vector<Piece>& Pieces() const { return pieces_; }

private:
    std::string name_;
    uint32_t base_;
    uint32_t room_;
    std::vector<Piece> pieces_;
    std::string error_;
};

// The rooms of every image of one memory: an image whose room overlaps another's is refused.
class ConsoleMemoryMap {
public:
    bool AddRoom(const std::string& user, uint32_t base, uint32_t room);
    const std::string& Error() const { return error_; }

private:
    struct Room {
        std::string user;
        uint64_t begin, end;
    };
    std::vector<Room> rooms_;
    std::string error_;
};

std::string HexAddress(uint64_t address);

} // namespace zvkit
