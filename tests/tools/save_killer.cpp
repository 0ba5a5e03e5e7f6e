// Saves the save-kill test's new project, and dies by SIGKILL at the point
// asked for: save_killer PATH none|bytes|step N.
#include "../model/kill_fixture.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const char* mode = argv[2];
    const qint64 n = std::atoll(argv[3]);
    auto p = killfix::project(1);
    if (std::strcmp(mode, "step") == 0)
        projectfile::test_hooks::setCommitHook([n](int step) {
            if (step == n)
                std::raise(SIGKILL);
        });
    ProgressFn progress;
    if (std::strcmp(mode, "bytes") == 0)
        progress = [n](qint64 done, qint64) {
            if (done >= n)
                std::raise(SIGKILL);
            return true;
        };
    std::puts("start");
    std::fflush(stdout);
    try {
        projectfile::savePrj(*p, path, progress);
    } catch (const TavrinoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
