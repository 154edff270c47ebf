// A descriptor closed however the scope that holds it ends.
#pragma once

#include "sys/calls.hpp"

namespace anglerot::sys {

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    void close() {
        if (fd >= 0) sys::close(fd);
        fd = -1;
    }
};

}  // namespace anglerot::sys
