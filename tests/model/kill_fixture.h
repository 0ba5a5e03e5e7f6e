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

}  // namespace killfix
