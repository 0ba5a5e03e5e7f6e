/*
 * Counts from a static start that the first caller sets, even among threads.
 */
#include "model/SteadyClock.h"
#include <chrono>

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return qint64(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
