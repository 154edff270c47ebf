// trig_only TURNS HEIGHT: the cosf and sinf calls that TURNS turns of a
// 15-column strip of HEIGHT rows cannot avoid (one pair per pixel), on
// varying stored angles, and nothing else. Timed as a whole process beside
// the real run.
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const long turns = std::atol(argv[1]);
    const long pixels = 15L * std::atol(argv[2]);
    volatile float sink = 0.0f;
    float sum = 0.0f;
    for (long t = 0; t < turns; ++t) {
        const float angle = 0.03f + 0.001f * static_cast<float>(t);
        for (long p = 0; p < pixels; ++p) {
            const float theta = angle + 0.0001f * static_cast<float>(p);
            sum += cosf(theta) + sinf(theta);
        }
    }
    sink = sum;
    (void)sink;
    return 0;
}
