// Time and waiting: every wait of the harness polls for its event up to a
// limit that only a hang reaches.
#include "internal.h"

#include <chrono>
#include <thread>

namespace winetest {

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool WaitUntil(const std::function<bool()> &done, double timeoutSeconds, double pollSeconds)
{
    double end = Now() + timeoutSeconds;
    for (;;) {
        if (done())
            return true;
        if (Now() > end)
            return false;
        Sleep(pollSeconds);
    }
}

}  // namespace winetest
