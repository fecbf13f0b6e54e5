#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Hands memory that the allocator keeps but nobody uses back to the system: glibc holds on to
// what was freed in each thread's arena. Takes a few milliseconds, so call it off the main thread.
inline void releaseFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}
