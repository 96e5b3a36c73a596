/*
 * Retains the loader for a stream only; the destructor drops that reference and returns the
 * charged bytes to the ledger.
 */
#include "native/media/sound/soundbuffer.h"

#include "native/core/ledger.h"

SoundBuffer::SoundBuffer(const char* name, SoundLoader* loader) {
    mName.assignTruncated(name ? name : "");
    if (loader && loader->isStream()) {
        mLoader = loader;
        mLoader->retain();
    }
}

SoundBuffer::~SoundBuffer() {
    safeRelease(mLoader);
    ledger::giveBack(ledger::Kept::sounds, mCharged);
}
