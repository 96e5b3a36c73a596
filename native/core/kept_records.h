// A list from outside (a server answer, a file) is read up to a named cap: a load keeps its first
// records and tells of the ones it passes over once, through its own log line, which the caller
// writes so that it names the caller.
//
//   const int records = keptRecords(answer.news_size(), kMaxNews, [&](int passedOver) {
//       KIV_LOG_WARNING("News: %d of %d items are refused\n", passedOver, answer.news_size());
//   });
//   for (int i = 0; i < records; ++i) ...
#pragma once

// The number of a list's count records a load reads: count up to cap; over it, cap, after one
// call of passOver with the number of records left unread.
template <class PassOver> int keptRecords(int count, int cap, PassOver&& passOver) {
    if (count <= cap) return count;
    passOver(count - cap);
    return cap;
}

// For a load whose cap counts the entries it holds (a record it refuses takes no room): whether
// it reads record index of count while holding held entries. False once held reaches cap, after
// one call of passOver with the number of records from index on.
template <class PassOver> bool readsRecord(int index, int count, int held, int cap, PassOver&& passOver) {
    if (held < cap) return true;
    passOver(count - index);
    return false;
}

// The records of one list a load refuses, told of once when the list is read: the count, with the
// first one's values, which the caller keeps when refuse() answers true.
//
//   RefusedRecords refused;
//   for (...) if (!fits(record) && refused.refuse()) first = record.type();
//   if (refused) KIV_LOG_ERROR("... %d ... (%d refused)\n", first, refused.count());
class RefusedRecords {
public:
    bool refuse() { return mCount++ == 0; } // true for the first refusal
    int count() const { return mCount; }
    explicit operator bool() const { return mCount > 0; }

private:
    int mCount = 0;
};
