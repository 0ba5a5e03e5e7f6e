// info tells what the show's frames weigh and what the open costs.
#include "cli_run.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Saves a 64 × 64 project with three frames and checks the memory figures that info prints for it.
// The frame bytes are exact and compared as text; the resident memory differs from run to run, so
// it only has to be there and above zero.
TEST(CliMemory, InfoPrintsFrameBytesAndResidentMemory)
{
    QTemporaryDir dir;
    ASSERT_EQ(run_cli(dir.path(), {"new", "m.mvx", "--rows", "64", "--cols", "64", "--model", "QX-B",
                                   "--points-per-port", "30", "--lamp", "RGB", "--chip", "WS2811"})
                  .code,
              0);
    {
        CanvasGeometry c;
        c.panelWidth = 800;
        c.panelHeight = 600;
        auto loaded = projectfile::open(dir.filePath(QStringLiteral("m.mvx")), c);
        Project& p = *loaded.project;
        // The new project has to start without frames, or the total below would exceed three. They
        // are saved before info runs, which reads them from the file.
        for (int k = 0; k < 3; ++k)
            p.currentScene().frames.push_back(Frame(size_t(p.frame_size()), Colour{uint8_t(k), 1, 2, 3}));
        projectfile::savePrj(p);
    }
    const CliRun r = run_cli(dir.path(), {"info", "m.mvx"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 3 frames of 64 × 64 cells, 4 bytes each, all in the mapped scene file.
    EXPECT_TRUE(r.out.contains(QStringLiteral("frame bytes: 49152 (scene files mapped: 49152)"))) << r.out.toStdString();
    const auto m = QRegularExpression(QStringLiteral("resident memory after opening: (\\d+) KiB")).match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    EXPECT_GT(m.captured(1).toLongLong(), 0);
}

}  // namespace
