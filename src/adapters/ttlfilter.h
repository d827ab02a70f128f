#pragma once

// The reply filter of the ping adapter: every "ttl=" becomes "TTL=", in a stream that reads may
// cut anywhere. Plain C-style code: the adapter starts before ping on every network test and
// links nothing but the C library.
#include <cstddef>
#include <cstring>

namespace ttlfilter {

// s holds the bytes kept back by the last call followed by the bytes read since. Rewrites them
// in place and returns how many bytes at the end (at most 3) could be the start of a "ttl=" the
// next read completes: those are kept back, everything before them can go on at once.
inline size_t Rewrite(char* s, size_t n)
{
    static const char word[] = "ttl=";
    for (size_t at = 0; at + 4 <= n;) {
        if (std::memcmp(s + at, word, 4) == 0) {
            std::memcpy(s + at, "TTL", 3);
            at += 4;
        } else {
            ++at;
        }
    }
    for (size_t keep = 3; keep > 0; --keep)
        if (n >= keep && std::memcmp(s + n - keep, word, keep) == 0)
            return keep;
    return 0;
}

} // namespace ttlfilter
