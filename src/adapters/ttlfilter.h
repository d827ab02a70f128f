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

// Copies everything read to write, rewritten, each piece as soon as it may go on.
// read(buffer, room) returns the bytes it read, 0 at the end or less on a failure; write(data,
// size) returns false once nobody reads any more, and nothing more is written after that.
template <class Read, class Write> void Relay(Read read, Write write)
{
    char buf[3 + 4096];
    size_t held = 0; // bytes at the start of buf kept back from the last read
    for (;;) {
        const auto n = read(buf + held, sizeof buf - held);
        if (n <= 0)
            break;
        const size_t size = held + static_cast<size_t>(n);
        const size_t keep = Rewrite(buf, size);
        if (!write(static_cast<const char*>(buf), size - keep))
            return;
        std::memmove(buf, buf + size - keep, keep);
        held = keep;
    }
    write(static_cast<const char*>(buf), held);
}

} // namespace ttlfilter
