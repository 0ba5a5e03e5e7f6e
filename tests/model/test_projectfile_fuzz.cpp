// Damaged project files: whatever the bytes, a load either succeeds or
// refuses with FileFormatError; it never crashes or throws anything else.
#include "layout/LayoutCheck.h"
#include "test_projectfile_util.h"
#include <random>

using namespace pftest;
using namespace projectfile;

namespace {

std::unique_ptr<Saved> sample()
{
    QImage img(5, 4, QImage::Format_RGB888);
    img.fill(QColor(10, 20, 30));
    auto p = std::make_unique<Project>();
    ControllerType t;
    t.modelName = QStringLiteral("QX-C");
    t.modelIndex = 3;
    t.portsPerController = 2;
    t.pointsPerPort = 512;
    t.pointsPerPortTyped = 3;
    new_project_from_picture(*p, img, t, chip(), QStringLiteral("s.mvx"), panel());
    for (int k = 0; k < 9; ++k)
        addPoint(*p, k / 6, (k / 3) % 2, k / 5, k % 5);
    addPoint(*p, 2, 0, 0, 0);
    p->appendScene();
    for (int k = 0; k < 3; ++k)
        p->currentScene().frames.push_back(frame(*p, k));
    p->controllerType.remark = QStringLiteral("备注");
    return saveToMemory(*p);
}

TEST(ProjectFileFuzz, DamagedFilesLoadOrAreRefused)
{
    const auto good = sample();
    std::mt19937 rng(20261215);
    int refused = 0, loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        Saved s;
        s.text = good->text;
        s.dat.files = good->dat.files;
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        const int damage = 1 + pick(3);
        for (int d = 0; d < damage; ++d) {
            switch (pick(4)) {
            case 0: {  // a text line becomes another number
                QList<QByteArray> l = lines(s.text);
                const int i = pick(int(l.size()));
                static const char* const numbers[] = {"0", "1", "-1", "9", "65535", "65536", "2147483647", "x", ""};
                l[i] = numbers[pick(9)];
                s.text = l.join("\r\n");
                break;
            }
            case 1:  // the text is cut short
                s.text.truncate(pick(int(s.text.size()) + 1));
                break;
            case 2: {  // bytes of a binary file change
                const QStringList names = s.dat.files.keys();
                QByteArray& b = s.dat.files[names[pick(int(names.size()))]];
                if (!b.isEmpty())
                    for (int k = 0; k < 4; ++k)
                        b[pick(int(b.size()))] = char(rng());
                break;
            }
            default: {  // a binary file is cut short or lost
                const QStringList names = s.dat.files.keys();
                const QString name = names[pick(int(names.size()))];
                if (pick(2))
                    s.dat.files.remove(name);
                else
                    s.dat.files[name].truncate(pick(int(s.dat.files[name].size()) + 1));
            }
            }
        }
        try {
            auto r = loadFromMemory(s);
            ++loaded;
            // What loaded is consistent: every point sits on a grid cell.
            const Project& p = *r.project;
            for (const auto& c : p.controllers)
                for (const auto& port : c->ports) {
                    ASSERT_EQ(port.sprites.size(), port.points.size());
                    for (const auto& L : port.points) {
                        const int idx = Project::cellIndexOf(L, p.grid.columns);
                        ASSERT_GE(idx, 0);
                        ASSERT_LT(size_t(idx), p.engine->cellCount());
                    }
                }
            ASSERT_FALSE(p.scenes.empty());
            // And the wiring holds together as a whole.
            const QStringList problems = check_layout(p);
            ASSERT_TRUE(problems.isEmpty()) << "round " << round << ":\n"
                                            << problems.join(QLatin1Char('\n')).toStdString();
        } catch (const FileFormatError&) {
            ++refused;
        }
    }
    // Both outcomes occur, so the damage reaches the checks.
    EXPECT_GT(refused, 100);
    EXPECT_GT(loaded, 100);
}

}  // namespace
