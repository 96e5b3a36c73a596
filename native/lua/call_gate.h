// The script host's call depth and its end-later list. Any script callback may end any object a
// script can reach; what it ends must not be freed while native code further up the stack still
// holds it. Every protected call into Lua raises the depth, and native code that goes on using an
// object after calling a script raises it too (CallScope). An object ended while the depth is
// above 0 is queued and freed when the depth is back to 0; the steps scripts see happen at once.
#pragma once

namespace luaKiv {

// Raises the call depth for its scope; the outermost scope's end frees what was queued.
class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

int getCallDepth(); // 0: no script call and no holder on the stack

typedef void (*EndFunc)(void* object);
// Calls end(object) now when the depth is 0, else once it is back to 0 (in the order queued).
// True when the end was put off.
bool endLater(EndFunc end, void* object);
// True while the object waits on the list.
bool isEndPending(const void* object);

// Deletes an object of type T now or at the safe point.
template <class T> bool deleteLater(T* object) {
    return endLater([](void* p) { delete static_cast<T*>(p); }, object);
}

} // namespace luaKiv
