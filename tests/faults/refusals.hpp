// The fault seam of the fault tests: this test program replaces operator new,
// the C allocator's malloc and realloc, and read(), and each can be told to
// refuse its Nth call from now on. Nothing of the library changes for it.
#pragma once

namespace anglerot::testing {

enum class Refusable { allocation, c_allocation, read };

// The `nth` call from now (1: the next) of that kind is refused, once:
// operator new throws std::bad_alloc without touching errno, malloc and
// realloc return null with ENOMEM, read() returns -1 with EIO. 0 disarms.
void refuse_call(Refusable what, long nth);
// Whether the armed refusal was made.
bool refusal_made(Refusable what);
void disarm_all();
// Asked by the replaced calls.
bool refuse_now(Refusable what);

// Whether the C allocator can be replaced here (not under the address
// sanitizer, whose own allocator it would bypass).
bool c_allocation_refusable();

}  // namespace anglerot::testing
