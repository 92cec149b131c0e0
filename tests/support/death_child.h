#pragma once
// For the body of a death test that runs in a process of its own: ends the child with a message on
// stderr. _Exit: the child ends without the leak checker's exit report on the libraries' caches.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testutil {

[[noreturn]] inline void failChild(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace testutil
