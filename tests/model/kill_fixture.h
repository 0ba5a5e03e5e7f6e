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
        p->currentScene().ZTcolor.push_back(pftest::frame(*p, k + 7 * seed));
    if (seed == 1) {
        p->add_scene();
        for (int k = 0; k < 60; ++k)
            p->ZTcolor_list[1].ZTcolor.push_back(pftest::frame(*p, 1000 + k));
        p->Tcontroller_t.beiz = QStringLiteral("一楼 大厅");
    }
    return p;
}

// Which of the two a loaded project is, whole: 0 or 1, or -1 for a mix
// (the text of one with the points or frames of the other).
inline int which(const Project& p)
{
    for (int seed : {0, 1}) {
        const auto want = project(seed);
        bool same = p.ZTcolor_list.size() == want->ZTcolor_list.size() && p.Tcontroller_t.beiz == want->Tcontroller_t.beiz
                    && p.Tcontroller.size() == want->Tcontroller.size();
        for (size_t s = 0; same && s < want->ZTcolor_list.size(); ++s)
            same = p.ZTcolor_list[s].ZTcolor == want->ZTcolor_list[s].ZTcolor;
        for (size_t c = 0; same && c < want->Tcontroller.size(); ++c)
            same = p.Tcontroller[c]->portlist[0].dot_cs.size() == want->Tcontroller[c]->portlist[0].dot_cs.size();
        if (same)
            return seed;
    }
    return -1;
}

}  // namespace killfix
