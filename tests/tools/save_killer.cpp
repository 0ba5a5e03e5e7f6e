// The other process of the save tests.
//   save_killer PATH none|bytes|step N   saves the new project and dies by
//                                        SIGKILL at the point asked for
//   save_killer PATH loop N              saves the two projects in turn N
//                                        times, saying "saved S" after each
//   save_killer PATH read STOPFILE       opens the project until STOPFILE
//                                        exists, saying which one it read
#include "../model/kill_fixture.h"
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int readLoop(const QString& path, const QString& stop)
{
    for (int k = 0; k < 100000 && !QFileInfo::exists(stop); ++k) {
        try {
            const auto r = projectfile::open(path, pftest::panel());
            std::printf("read %d\n", killfix::which(*r.project));
        } catch (const TavrinoError& e) {
            std::printf("error %s\n", e.what());
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const char* mode = argv[2];
    if (std::strcmp(mode, "read") == 0)
        return readLoop(path, QString::fromLocal8Bit(argv[3]));
    const qint64 n = std::atoll(argv[3]);
    if (std::strcmp(mode, "loop") == 0) {
        const std::unique_ptr<Project> projects[] = {killfix::project(0), killfix::project(1)};
        for (qint64 k = 0; k < n; ++k) {
            const int seed = int((k + 1) % 2);
            try {
                projectfile::savePrj(*projects[seed], path);
            } catch (const TavrinoError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            std::printf("saved %d\n", seed);
            std::fflush(stdout);
        }
        return 0;
    }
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
