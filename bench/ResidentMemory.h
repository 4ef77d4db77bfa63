#pragma once
// The process's resident size (VmRSS of /proc/self/status), for the
// benchmarks that check that memory stays flat.

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// KiB, or -1 when /proc cannot tell.
inline long residentKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    }
    std::fclose(f);
    return kib;
}

}  // namespace bench
