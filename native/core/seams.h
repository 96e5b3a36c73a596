// The seams: slots that a lower layer declares for an upper one to fill (a routine, a table of
// calls, a services entry, a list of makers). Each is one seams::Slot whose construction is its
// row in the registry: its name, who fills it in the program or why nothing does on this
// platform, and when its filler stands. A test runs the program's own start and holds every row
// to it; at run time a slot the program fills, reached empty while its filler stands, is
// reported once per slot and start. tools/check-seams.py fails on an object of static storage
// that holds a routine outside a slot.
//
//     seams::Slot<MapObjectHook> gHook({"Handler::setMapObjectHooks", seams::kProgram,
//                                      seams::kScene, "the shell"});
//     ... gHook = hook; if (!gHook) gHook.reachedEmpty(); else gHook(uid);
//
// A table set as a whole is one row, filled while its test says so; a table filled entry by entry
// has a row for each entry (seams::Entry), and the check holds every routine of it to one.
// Slots have static storage (a test's too): a slot of a routine keeps what another unit's static
// initialiser put in before the slot was made. Main thread only, except the rows' registration
// (static initialisers, before main) and the slots of routines, which load and store atomically.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace seams {

// Who fills the seam: the program, or nothing on this platform (the slot keeps its default; a
// test's fake or a test clock is a double and leaves the row as it is).
enum Filler { kProgram, kNone };
// When the program's filler stands: from the root's start on, while the game shell runs (its
// start to its stop), while a scene stands (its build to its teardown).
enum Phase { kStart, kShell, kScene, numPhases };

struct Seam {
    const char* name; // the setter or slot, qualified
    Filler filler;
    Phase phase;    // kProgram only
    const char* by; // who fills it in the program, or why nothing does
};

// A row of the registry; a slot makes its own.
class Row {
public:
    explicit Row(const Seam& seam);
    virtual ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    const Seam& seam() const { return mSeam; }
    virtual bool filled() const = 0; // the slot holds a routine now

private:
    Seam mSeam;
};

int count();
const Row* at(int index); // in name order; null outside 0..count()-1
const Row* find(const char* name);

// The fillers tell when they stand up and go.
void setStanding(Phase phase, bool standing);
bool isStanding(Phase phase);

// A seam the program fills was reached empty: while the program's start and its filler stand,
// the first time in this start, one report naming it (an assertion report in Debug builds, a log
// line in any build); otherwise nothing. False when it was reported, and for no row.
bool reachedEmpty(const Row* row);
// A new start: every seam may be reported once again; no phase stands.
void resetStart();

namespace detail {
// A routine, a pointer, a std::function, or a list of them: what tells it holds something.
template <class T> constexpr bool holdable() {
    if constexpr (requires(const T& v) { v != nullptr; })
        return true;
    else if constexpr (requires(const T& v) { bool(v); })
        return true;
    else if constexpr (requires(const T& v) { *v.begin(); })
        return holdable<std::remove_cvref_t<decltype(*std::declval<const T&>().begin())>>();
    else
        return false;
}
template <class T> bool holds(const T& value) {
    if constexpr (requires { value != nullptr; }) {
        return value != nullptr;
    } else if constexpr (requires { bool(value); }) {
        return bool(value);
    } else {
        for (const auto& each : value)
            if (holds(each)) return true;
        return false;
    }
}
} // namespace detail

// An entry of a table filled entry by entry: its row and the test of its routine.
template <class T> struct Entry {
    Entry(const Seam& row, bool (*test)(const T& table)) : seam(row), filled(test) {}
    Seam seam;
    bool (*filled)(const T& table);
};

template <class T> class Slot {
    // Routines and pointers are read from any thread (an assertion, the log, the platform's
    // hooks): they load and store atomically (the compiler's builtins: <atomic> would bring
    // POSIX names such as pause into every unit that declares a slot).
    static constexpr bool kAtomic = std::is_pointer_v<T>;
    using Test = bool (*)(const T&);

public:
    // A routine, a pointer to a table or an object, a list of makers: one row, filled while it
    // holds something; `initial` is its default.
    explicit Slot(const Seam& seam, T initial = T()) {
        static_assert(detail::holdable<T>(), "a table's slot says which entries tell it filled");
        start(std::move(initial));
        add(seam, nullptr);
    }
    // A table set as a whole: one row, filled while `filled` says so.
    Slot(const Seam& seam, Test filled) requires std::is_class_v<T> : mValue() { add(seam, filled); }
    // A slot whose default is the program's own: filled while `filled` says so.
    Slot(const Seam& seam, T initial, Test filled) {
        start(std::move(initial));
        add(seam, filled);
    }
    // A table filled entry by entry: one row per entry.
    explicit Slot(std::initializer_list<Entry<T>> entries) : mValue() {
        for (const Entry<T>& entry : entries)
            add(entry.seam, entry.filled);
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        for (Row* row : mRows)
            delete row;
    }

    Slot& operator=(T value) {
        if constexpr (kAtomic)
            __atomic_store_n(&mValue, value, __ATOMIC_SEQ_CST);
        else
            mValue = std::move(value);
        return *this;
    }
    // Puts `value` in and gives what the slot held.
    T exchange(T value) {
        if constexpr (kAtomic)
            return __atomic_exchange_n(&mValue, value, __ATOMIC_SEQ_CST);
        else
            return std::exchange(mValue, std::move(value));
    }
    decltype(auto) get() const {
        if constexpr (kAtomic)
            return __atomic_load_n(&mValue, __ATOMIC_SEQ_CST);
        else
            return static_cast<const T&>(mValue);
    }
    T& value() requires(!kAtomic) { return mValue; }
    explicit operator bool() const requires(detail::holdable<T>()) { return detail::holds(get()); }
    // A routine or a pointer reads as what it holds (and is called through that).
    operator T() const requires kAtomic { return get(); }
    template <class... Args> decltype(auto) operator()(Args&&... args) const requires(!kAtomic) {
        return mValue(std::forward<Args>(args)...);
    }
    decltype(auto) operator*() const requires kAtomic { return *get(); }
    auto operator->() const {
        if constexpr (kAtomic)
            return get();
        else
            return &mValue;
    }
    auto operator->() requires(!kAtomic) { return &mValue; }
    template <class I> decltype(auto) operator[](I index) const { return get()[index]; }
    template <class I> decltype(auto) operator[](I index) requires(!kAtomic) { return mValue[index]; }

    // The slot's row, or a table's row of the entry at `index` (in the order of its entries).
    const Row* row(int index = 0) const {
        return index >= 0 && size_t(index) < mRows.size() ? mRows[size_t(index)] : nullptr;
    }
    // Reached empty: reports that row (see seams::reachedEmpty).
    bool reachedEmpty(int index = 0) const { return seams::reachedEmpty(row(index)); }

private:
    class SlotRow final : public Row {
    public:
        SlotRow(const Seam& seam, const Slot& slot, Test test) : Row(seam), mSlot(slot), mTest(test) {}
        bool filled() const override {
            if constexpr (kAtomic)
                return mTest ? mTest(mSlot.get()) : detail::holds(mSlot.get());
            else if constexpr (detail::holdable<T>())
                return mTest ? mTest(mSlot.mValue) : detail::holds(mSlot.mValue);
            else
                return mTest(mSlot.mValue);
        }

    private:
        const Slot& mSlot;
        Test mTest;
    };
    // A routine's slot of static storage is zeroed before any constructor runs, and a static
    // initialiser of another unit may fill it before this one's: what it holds then stays.
    void start(T initial) {
        if constexpr (kAtomic) {
            if (!get()) *this = initial;
        } else {
            mValue = std::move(initial);
        }
    }
    void add(const Seam& seam, Test test) { mRows.push_back(new SlotRow(seam, *this, test)); }

    T mValue;                // a routine's: no initialiser, see start
    std::vector<Row*> mRows; // owned
};

} // namespace seams
