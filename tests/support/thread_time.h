#pragma once
// The processor time the calling thread has used, which a busy machine does not inflate: what a
// test bounds when the question is how long the UI thread was held.
#include <ctime>

namespace testutil {

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace testutil
