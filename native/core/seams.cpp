#include "native/core/seams.h"

#include "native/core/assert.h"
#include "native/core/log.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace seams {
namespace {

// Made on first use: the rows register from static initialisers of any library.
std::vector<const Row*>& rows() {
    static std::vector<const Row*> list;
    return list;
}

std::vector<const Row*>& reported() {
    static std::vector<const Row*> list;
    return list;
}

bool gStanding[numPhases] = {};

} // namespace

Row::Row(const Seam& seam) : mSeam(seam) {
    reported(); // made with the first row, so that it outlives every row
    std::vector<const Row*>& list = rows();
    const auto at = std::lower_bound(list.begin(), list.end(), this, [](const Row* a, const Row* b) {
        return std::strcmp(a->mSeam.name, b->mSeam.name) < 0;
    });
    list.insert(at, this);
}

Row::~Row() {
    for (std::vector<const Row*>* list : {&rows(), &reported()})
        list->erase(std::remove(list->begin(), list->end(), this), list->end());
}

int count() {
    return int(rows().size());
}

const Row* at(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return rows()[size_t(index)];
}

const Row* find(const char* name) {
    if (!name) return nullptr;
    for (const Row* row : rows())
        if (std::strcmp(row->seam().name, name) == 0) return row;
    return nullptr;
}

void setStanding(Phase phase, bool standing) {
    if (phase >= 0 && phase < numPhases) gStanding[phase] = standing;
}

bool isStanding(Phase phase) {
    return phase >= 0 && phase < numPhases && gStanding[phase];
}

bool reachedEmpty(const Row* row) {
    if (!row) return false;
    const Seam& seam = row->seam();
    // The program's fillers stand only within its start: a test that runs a module with its own
    // doubles hears nothing.
    if (seam.filler != kProgram || !isStanding(kStart) || !isStanding(seam.phase)) return false;
    std::vector<const Row*>& done = reported();
    if (std::find(done.begin(), done.end(), row) != done.end()) return false;
    done.push_back(row);
    KIV_LOG_ERROR("The seam '%s' is empty where %s should fill it\n", seam.name, seam.by);
#ifndef NDEBUG
    KIV_REPORT_MSG(false, seam.name);
#endif
    return true;
}

void resetStart() {
    reported().clear();
    std::fill(std::begin(gStanding), std::end(gStanding), false);
}

} // namespace seams
