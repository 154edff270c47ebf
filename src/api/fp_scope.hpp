// The measurement's floating-point environment for the length of one call.
#pragma once

#include <cfenv>

#include "analysis/fp_environment.hpp"

namespace anglerot::api {

// Sets the environment the program runs in and gives the caller's back on the
// way out, however the call ends. Both are per thread.
class FpScope {
public:
    FpScope() {
        std::fegetenv(&caller_);
        analysis::set_fp_environment();
    }
    ~FpScope() { std::fesetenv(&caller_); }
    FpScope(const FpScope&) = delete;
    FpScope& operator=(const FpScope&) = delete;

private:
    std::fenv_t caller_;
};

}  // namespace anglerot::api
