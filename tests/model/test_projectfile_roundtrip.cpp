// The saver never writes what the loader refuses: every project a save
// accepts loads back to the same files, and what it cannot write back it
// refuses before writing.
#include "test_projectfile_util.h"
#include <QTemporaryDir>
#include <functional>
#include <random>

using namespace pftest;
using namespace projectfile;

namespace {

// Saving what was loaded gives the same bytes again.
void expectStable(Saved& s)
{
    auto loaded = loadFromMemory(s);
    auto again = saveToMemory(*loaded.project);
    const auto a = lines(again->text), b = lines(s.text);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype k = 0; k < a.size(); ++k)
        EXPECT_EQ(a[k], b[k]) << "line " << k + 1;
    EXPECT_EQ(again->dat.files, s.dat.files);
}

TEST(ProjectFileRoundTrip, RandomProjectsLoadBackEqual)
{
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const QString names[] = {QStringLiteral("WS2811"), QStringLiteral("一楼"), QStringLiteral("什么🎆"), QString(),
                             QStringLiteral("a\tb")};
    // Far larger colour values lose digits through float and are covered below.
    const float colours[] = {0.0f, 1.0f, 0.5f, -1.0f, 0.25f, float(200 / 255.0), 3.0f};
    int saved = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int h = 1 + pick(12), w = 1 + pick(12);
        auto p = blank(h, w, 2 + pick(4), 300 + pick(300), pick(3));  // no port fills up
        const int points = pick(h * w * 2);
        for (int k = 0; k < points; ++k)
            addPoint(*p, pick(3), pick(int(p->controllerType.portsPerController)), pick(h), pick(w));
        for (auto& c : p->controllers)
            for (auto& port : c->ports)
                port.color = {colours[pick(7)], colours[pick(7)], colours[pick(7)], colours[pick(7)]};
        const int scenes = pick(3);
        for (int s = 0; s < scenes; ++s)
            p->appendScene();
        for (auto& scene : p->scenes)
            for (int k = pick(4); k > 0; --k)
                scene.frames.push_back(frame(*p, pick(1000)));
        p->chip.name = names[pick(5)];
        p->controllerType.modelName = names[pick(5)];
        p->controllerType.remark = names[pick(5)] + names[pick(5)];

        auto s = saveToMemory(*p);
        ++saved;
        auto loaded = loadFromMemory(*s);
        const Project& q = *loaded.project;
        EXPECT_EQ(q.chip.name, p->chip.name);
        EXPECT_EQ(q.controllerType.modelName, p->controllerType.modelName);
        EXPECT_EQ(q.controllerType.remark, p->controllerType.remark);
        ASSERT_EQ(q.scenes.size(), p->scenes.size());
        for (size_t n = 0; n < q.scenes.size(); ++n)
            EXPECT_EQ(q.scenes[n].frames, p->scenes[n].frames);
        expectStable(*s);
    }
    EXPECT_EQ(saved, 60);
}

// A port colour line at the ends of the loader's range survives a load and a
// save (the float it becomes must not step outside the range when written).
TEST(ProjectFileRoundTrip, ExtremePortColourLinesLoadAndSaveBack)
{
    auto p = blank(2, 2);
    addPoint(*p, 0, 0, 0, 0);
    auto s = saveToMemory(*p);
    for (const QByteArray& v : {QByteArray("-2147483648"), QByteArray("2147483647"), QByteArray("-1")}) {
        SCOPED_TRACE(v.toStdString());
        QList<QByteArray> l = lines(s->text);
        // Lines 16..19 hold the colour of controller 0 port 0 (after the
        // 14 head lines and one scene line).
        for (int k = 16; k < 20; ++k)
            l[k] = v;
        Saved damaged;
        damaged.text = l.join("\r\n");
        damaged.dat.files = s->dat.files;
        auto loaded = loadFromMemory(damaged);
        auto again = saveToMemory(*loaded.project);
        EXPECT_NO_THROW(loadFromMemory(*again));
    }
}

// Names with line breaks and points off the grid are refused before anything
// is written.
TEST(ProjectFileRoundTrip, WhatWouldNotLoadBackIsNotSaved)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> spoil;
        const char* expected;
    } cases[] = {
        {"model name with a line break", [](Project& p) { p.controllerType.modelName = QStringLiteral("QX\nB"); }, "line break"},
        {"chip name with a return", [](Project& p) { p.chip.name = QStringLiteral("WS\r2811"); }, "line break"},
        {"point off the grid", [](Project& p) { p.controllers[0]->ports[0].points.edit(0, [](CellRecord& r) { r.cellPos.x = 9; }); }, "outside the grid"},
        {"points per port beyond the limit", [](Project& p) { p.controllerType.pointsPerPortTyped = kMaxPointsPerPort + 1; }, "would not load back"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = blank(3, 3);
        addPoint(*p, 0, 0, 1, 1);
        c.spoil(*p);
        const QString path = tmp.filePath(QStringLiteral("p.mvx"));
        try {
            savePrj(*p, path);
            ADD_FAILURE() << "saved";
        } catch (const TavrinoError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.expected))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

}  // namespace
