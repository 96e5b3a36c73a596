// A cap's refusal said once each time the cap is reached: tell() answers true for the first
// refusal since the structure last had room, room() marks that it has. Used under the lock that
// guards its structure.
#pragma once

class CapNotice {
public:
    bool tell() {
        const bool first = !mTold;
        mTold = true;
        return first;
    }
    void room() { mTold = false; }

private:
    bool mTold = false;
};
