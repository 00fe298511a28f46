#pragma once
// Program tables read at start-up from the data kit's table files ("tables/*.tbl"): a
// little-endian header, a directory of (tag, row count, record size, offset) and the
// records. Every table a module needs is checked against the row count and record size it
// expects, so a kit that does not match the program is reported by table name instead of
// being read past its end.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Row count of a table whose length the program does not fix.
constexpr int32_t kAnyRowCount = -1;

struct ProgramTableSpec {
    const char* tag;
    int32_t rows;        // exact count, or kAnyRowCount
    uint32_t recordSize; // bytes per row
    uint32_t minRows;    // with kAnyRowCount: the fewest rows the reader can use
    // A table the reader can go without: missing is no error (Find gives null); present,
    // it is checked like any other, so a malformed one still refuses the file.
    bool optional = false;
};

struct ProgramTable {
    const uint8_t* data = nullptr;
    uint32_t rows = 0;
    uint32_t recordSize = 0;
    const uint8_t* Row(uint32_t i) const { return data + size_t(i) * recordSize; }
};

class ProgramTableFile {
public:
    // Parses the file's bytes and checks them against the specs. False when the file is
    // malformed or any expected table is missing, short, oversized or of another record
    // size; Errors() then names each fault. Tags neither a spec nor another reader's
    // claim (TableClaim) names are listed in Notices() and ignored. On failure no table is available.
    bool Parse(std::vector<uint8_t> bytes, const ProgramTableSpec* specs, size_t specCount);
    // As above; on failure the errors also go to *errorsOut (when given).
    bool Parse(std::vector<uint8_t> bytes, const ProgramTableSpec* specs, size_t specCount,
               std::vector<std::string>* errorsOut);
    // Reads the named file of the bundle (through the game's file wrappers) and parses it.
    bool Load(const std::string& resourceName, const ProgramTableSpec* specs, size_t specCount);

    // A checked table, or null.
    const ProgramTable* Find(const std::string& tag) const;
    const std::vector<std::string>& Errors() const { return errors_; }
    const std::vector<std::string>& Notices() const { return notices_; }
    void Clear();

private:
    std::vector<uint8_t> bytes_;
    std::map<std::string, ProgramTable> tables_;
    std::vector<std::string> errors_;
    std::vector<std::string> notices_;
};

// A table file that several readers share (the world's file): each of its readers claims its
// tables once at start-up with a static TableClaim, so that a reader meets the others' tables
// as known and warns only of a table no reader of the program takes.
class TableClaim {
public:
    TableClaim(const ProgramTableSpec* specs, size_t count);
    TableClaim(std::initializer_list<const char*> tags);
    // True when some reader claimed the tag.
    static bool Claimed(const std::string& tag);
};

// A table set's reader: takes a table file's bytes, keeps the tables it finds whole and
// gives the faults of a file it refuses.
using TableSetReader = bool (*)(std::vector<uint8_t> bytes, std::vector<std::string>* errors);

// The end of a table set's reader: with errors found in the rows they go out (when asked
// for) and the set held stays as the reader left it, tried and not loaded; without, the
// tables read replace those held, loaded.
template <class Tables>
bool KeepTables(Tables&& read, Tables& held, const std::vector<std::string>& errors,
                std::vector<std::string>* errorsOut) {
    if (!errors.empty()) {
        if (errorsOut) *errorsOut = errors;
        return false;
    }
    read.loaded = true;
    read.tried = true;
    held = std::move(read);
    return true;
}

// Reads a table set's file through its reader once: a set loaded or tried before answers as
// it did, without reading the file again. A missing or refused file is logged by name.
bool LoadTablesOnce(const bool& loaded, bool& tried, const char* fileName, TableSetReader read);
