// A request handle kept until its answer. It knows its request by serial as well as by address:
// once the request ends without an answer (its queue removed) it reads as empty, so a later request
// at the same address is never taken for it, nor cancelled in its name. Held tells whether the
// client still holds the request of a serial, SerialOf gives a held request's serial: the game
// client's own, or the game model's, which also knows its proxy's handles.
#pragma once

#include <cstddef>
#include <cstdint>

namespace GSProtocol {

struct Request;

template <bool (*Held)(const Request*, uint64_t), uint64_t (*SerialOf)(const Request*)>
class BasicHeldRequest {
public:
    BasicHeldRequest() = default;
    BasicHeldRequest(Request* request) : mRequest(request), mSerial(SerialOf(request)) {}
    Request* get() const { return Held(mRequest, mSerial) ? mRequest : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const BasicHeldRequest& held, std::nullptr_t) { return !held; }
    // Whether a handle was stored, held still or ended since: for what is kept beside it (a
    // listener, a count), never to tell an answer.
    bool made() const { return mRequest != nullptr; }
    // Whether the answer (a Response) is this request's.
    template <class Answer> bool answers(const Answer& answer) const {
        return answer.request && answer.request == get();
    }

private:
    Request* mRequest = nullptr;
    uint64_t mSerial = 0;
};

} // namespace GSProtocol
