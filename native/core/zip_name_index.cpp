#include "native/core/zip_name_index.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace file::detail {

namespace {

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

ZipNameIndex::ZipNameIndex(zip* archive) {
    const zip_int64_t count = archive ? zip_get_num_entries(archive, 0) : 0;
    mRowOfEntry.assign(size_t(count > 0 ? count : 0), kNoRow);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
        if (!name) continue; // deleted
        const size_t length = strlen(name);
        mRows.push_back({uint32_t(mNames.size()), uint32_t(length), uint64_t(i), 0, true});
        for (size_t k = 0; k < length; ++k)
            mNames.push_back(folded(name[k]));
    }
    const auto nameOf = [this](const Row& row) {
        return std::string_view(mNames).substr(row.offset, row.length);
    };
    std::sort(mRows.begin(), mRows.end(), [&](const Row& a, const Row& b) {
        const int order = nameOf(a).compare(nameOf(b));
        return order != 0 ? order < 0 : a.index < b.index;
    });
    mFirstLive.assign(mRows.size(), 0);
    for (uint32_t r = 0; r < mRows.size(); ++r) {
        const bool starts = r == 0 || nameOf(mRows[r - 1]) != nameOf(mRows[r]);
        mRows[r].group = starts ? r : mRows[r - 1].group;
        if (starts) mFirstLive[r] = r;
        mRowOfEntry[size_t(mRows[r].index)] = r;
    }
}

int64_t ZipNameIndex::find(const char* name) const {
    if (!name) return -1;
    std::string key(name);
    for (char& c : key)
        c = folded(c);
    const std::string_view names(mNames);
    const auto row = std::lower_bound(
        mRows.begin(), mRows.end(), std::string_view(key),
        [&](const Row& r, std::string_view k) { return names.substr(r.offset, r.length) < k; });
    if (row == mRows.end() || names.substr(row->offset, row->length) != key) return -1;
    const uint32_t live = mFirstLive[size_t(row - mRows.begin())];
    return live < mRows.size() && mRows[live].group == row->group ? int64_t(mRows[live].index) : -1;
}

void ZipNameIndex::remove(int64_t index) {
    if (index < 0 || uint64_t(index) >= mRowOfEntry.size() || mRowOfEntry[size_t(index)] == kNoRow) return;
    Row& row = mRows[mRowOfEntry[size_t(index)]];
    row.live = false;
    uint32_t& live = mFirstLive[row.group];
    while (live < mRows.size() && mRows[live].group == row.group && !mRows[live].live)
        ++live;
}

} // namespace file::detail
