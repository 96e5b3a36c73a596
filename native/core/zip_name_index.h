// The names of an archive's entries, found as zip_name_locate with ZIP_FL_NOCASE finds them
// (ASCII letters folded, the lowest index among equal names) in logarithmic time: a patch's delete
// list looks each of its lines up in it instead of scanning the archive for each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zip;

namespace file::detail {

class ZipNameIndex {
public:
    explicit ZipNameIndex(zip* archive);  // the entries it lists now, deleted ones left out
    int64_t find(const char* name) const; // the entry's index, or -1
    void remove(int64_t index);           // a deleted entry: not found again

private:
    struct Row {
        uint32_t offset, length; // of the folded name in mNames
        uint64_t index;
        uint32_t group; // the first row of the same name
        bool live;
    };
    std::string mNames;
    std::vector<Row> mRows;            // by folded name, then index
    std::vector<uint32_t> mFirstLive;  // at a group's first row: its first live row
    std::vector<uint32_t> mRowOfEntry; // by entry index; kNoRow for an entry not listed
    static constexpr uint32_t kNoRow = 0xFFFFFFFFu;
};

} // namespace file::detail
