#pragma once
// The two projects of the save-kill test: the one on disk before the save and
// the one being saved. Shared by the test and the process it kills.
#include "test_projectfile_util.h"

namespace killfix {

// seed 0: the old project (one scene); seed 1: the new one (two scenes,
// more points, a remark in Chinese).
inline std::unique_ptr<Project> project(int seed)
{
    auto p = pftest::blank(64, 64);
    for (int k = 0; k < 40 + 30 * seed; ++k)
        pftest::addPoint(*p, 0, 0, k / 8, k % 8 + seed);
    for (int k = 0; k < 150 + 50 * seed; ++k)
        p->currentScene().frames.push_back(pftest::frame(*p, k + 7 * seed));
    if (seed == 1) {
        p->appendScene();
        for (int k = 0; k < 60; ++k)
            p->scenes[1].frames.push_back(pftest::frame(*p, 1000 + k));
        p->controllerType.remark = QStringLiteral("一楼 大厅");
    }
    return p;
}

// Which of the two a loaded project is, whole: 0 or 1, or -1 for a mix
// (the text of one with the points or frames of the other).
inline int which(const Project& p)
{
    for (int seed : {0, 1}) {
        const auto want = project(seed);
        bool same = p.scenes.size() == want->scenes.size() && p.controllerType.remark == want->controllerType.remark
                    && p.controllers.size() == want->controllers.size();
        for (size_t s = 0; same && s < want->scenes.size(); ++s)
            same = p.scenes[s].frames == want->scenes[s].frames;
        for (size_t c = 0; same && c < want->controllers.size(); ++c)
            same = p.controllers[c]->ports[0].points.size() == want->controllers[c]->ports[0].points.size();
        if (same)
            return seed;
    }
    return -1;
}

}  // namespace killfix
