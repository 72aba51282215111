#pragma once
// The CPU time this process has used, for a test that guards against a hang or a blow-up of
// work: other programs keeping every core busy make a step take longer on the clock, not use
// more of the processor, so a generous limit on CPU time holds however loaded the machine is.
// A limit is many times what the step takes; how fast a step is belongs in the benchmarks.
#include <ctime>

namespace testing_support {

class CpuTime {
public:
    CpuTime() { restart(); }
    void restart() { start_ = now(); }
    double elapsedMs() const { return (now() - start_) * 1000; }

private:
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double start_ = 0;
};

} // namespace testing_support
