/*
 * Counts the holders of one buff and keeps its value and remaining time. init adds a holder and
 * destroy lets one go, while update only reports that the time is over and leaves the release to
 * its caller.
 */
#include "sources/gameplay/update_logic/unit_buff.h"

#include "native/core/assert.h"
#include "native/core/log.h"

#include <cmath>

bool UnitBuff::init(BuffType type, float value, float time) {
    KIV_REPORT_MSG(type < BuffType::NUM, "type < BuffType::NUM");
    KIV_REPORT_MSG(mTypeID == BuffType::NUM || mTypeID == type,
                   "mTypeID == BuffType::NUM || mTypeID == type");
    // Only the value is taken without its sign: -0.2 with time 0 is accepted, while 0.0005 with
    // time 0 adds no holder and so needs no destroy.
    if (std::fabs(double(value)) < 0.001 && double(time) < 0.001) return false;
    mValue = value;
    mInitialValue = value;
    mTime = time;
    ++mRefs;
    mTypeID = type;
    return mRefs == 1;
}

bool UnitBuff::destroy() {
    if (!KIV_REPORT_MSG(mRefs > 0, "mRefs > 0")) {
        KIV_LOG_INFO("error: try to destroy unreferenced buf!\n");
        return false;
    }
    if (--mRefs > 0) return false;
    mValue = 0.0f;
    mInitialValue = 0.0f;
    mTime = 0.0f;
    mTypeID = BuffType::NUM;
    return true;
}

bool UnitBuff::update(float dt) {
    if (!isActive()) return true;
    if (mTime > 0.0f) {
        mTime -= dt;
        // The false comes once: the time is now 0 or less, so later steps skip the countdown and
        // answer true.
        if (mTime <= 0.0f) return false;
    }
    return true;
}
