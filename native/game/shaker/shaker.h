// The screen shaker: for a while it moves every world sprite by a random offset that changes at
// each step boundary, with an amplitude that may fade out towards the end. It drives the
// renderer's shake offset and shaking flag. Main thread only.
#pragma once

namespace shaker {

void init(int queueIndex); // the update handler joins that vary queue, leaving any other
void shutdown();           // stops and leaves the queue
// Starts a shake, or extends and retunes a running one when the amplitude is larger; a time,
// step or amplitude of 0 or less is refused (assertion).
void start(float time, float step, float amplitude, float fadeTime);
void stop(); // offset (0, 0), shaking flag cleared
bool isShaking();
void update(float dt);

} // namespace shaker
