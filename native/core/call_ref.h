// A call of a callable its caller keeps alive for the call, passed as a function and a pointer,
// so that a door taking one is a plain function: no template, no allocation.
#pragma once

#include <type_traits>

template <class R> class CallRef {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallRef>>>
    CallRef(F&& callable) // made from any callable, as a function parameter is
        : mCall([](void* held) -> R { return (*static_cast<std::remove_reference_t<F>*>(held))(); }),
          mCallable(const_cast<void*>(static_cast<const void*>(&callable))) {}
    R operator()() const { return mCall(mCallable); }

private:
    R (*mCall)(void*);
    void* mCallable;
};
