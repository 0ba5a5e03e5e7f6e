// Projects from pictures: one cell per pixel in the picture's colours, and
// pictures refused before anything is built.
#include "dxf_util.h"
#include "model/errors.h"
#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace dxft;

namespace {

// Encodes small pictures in memory, imports them and checks the grid size, the colour of the cells
// and the error for each refused picture. Helpers make a pattern, encode it and hand the bytes to
// the importer through an open buffer, while a bare BMP header claims sizes without carrying any
// pixels. The last test follows the progress callback, first letting the import finish to learn
// how often it is asked, then refusing at chosen questions.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    // At 40 × 25 red reaches 39 * 6 = 234 and green 24 * 10 = 240, so no two pixels share a colour
    // and a swapped row or column shows up.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 6, y * 10, (x * 7 + y * 3) % 256));
    return img;
}

QByteArray encoded(const QImage& img, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    w.setQuality(quality);
    EXPECT_TRUE(w.write(img));
    return bytes;
}

ImportResult picture(const QByteArray& bytes)
{
    // QBuffer needs a QByteArray it may write to, and that array must outlive it, hence a local
    // copy declared first.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return import_picture(b, QStringLiteral("pic"), choice(), CanvasGeometry{});
}

// The header of a 24-bit BMP of w × h pixels with no pixels after it.
QByteArray bmp_header(qint32 w, qint32 h)
{
    // 14 bytes of file header and 40 of picture header make 54, which is also the offset at which
    // the pixels would start. Fields not set below stay zero.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(w, b.data() + 18);
    qToLittleEndian<qint32>(h, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(24, b.data() + 28);
    return b;
}

TEST(PictureImport, OneCellPerPixelInItsColours)
{
    const QImage img = pattern(40, 25);
    for (const char* format : {"png", "bmp"}) {
        SCOPED_TRACE(format);
        ImportResult r = picture(encoded(img, format));
        const Project& p = *r.project;
        EXPECT_EQ(p.grid.rows, 25);
        EXPECT_EQ(p.grid.columns, 40);
        EXPECT_EQ(r.statusText, QStringLiteral("[画布:25 X 40]"));
        ASSERT_EQ(p.engine->cellCount(), 1000u);
        ASSERT_EQ(p.pictureColours.size(), 1000u);
        for (int y = 0; y < 25; y += 6)
            for (int x = 0; x < 40; x += 7) {
                // A picture's height gives the rows and its width the columns, so pixel (x, y) is
                // cell y * 40 + x.
                const QRgb c = img.pixel(x, y);
                const GlColour want{qRed(c) / 255.f, qGreen(c) / 255.f, qBlue(c) / 255.f, 0};
                EXPECT_EQ(p.engine->gridCells.records[size_t(y * 40 + x)].colour, want) << x << "," << y;
                EXPECT_EQ(p.pictureColours[size_t(y * 40 + x)].color, want);
            }
        EXPECT_EQ(p.controllers.size(), 1u);
        EXPECT_EQ(p.controllerType.pointsPerPortTyped, 512);
    }
}

TEST(PictureImport, JpegAndAlphaBecomeTwentyFourBit)
{
    QImage flat(16, 8, QImage::Format_RGB888);
    flat.fill(qRgb(200, 40, 90));
    ImportResult r = picture(encoded(flat, "jpg", 100));
    // Cell 37 of a picture 16 wide is row 2, column 5. JPEG loses a little even at quality 100,
    // hence the tolerance of 3 levels.
    const GlColour c = r.project->engine->gridCells.records[37].colour;
    EXPECT_NEAR(c.r * 255, 200, 3);
    EXPECT_NEAR(c.g * 255, 40, 3);
    EXPECT_NEAR(c.b * 255, 90, 3);
    EXPECT_EQ(c.a, 0);

    QImage alpha(3, 2, QImage::Format_ARGB32);
    alpha.fill(qRgba(255, 0, 0, 40));
    ImportResult a = picture(encoded(alpha, "png"));
    // Alpha is dropped, not blended: red stays 1 and does not shrink to 40 / 255. Cell 5 is the
    // last of the 3 × 2.
    EXPECT_EQ(a.project->engine->gridCells.records[5].colour, (GlColour{1, 0, 0, 0}));
}

TEST(PictureImport, RefusedPictures)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* says;
    } rows[] = {
        {"huge", bmp_header(100000, 100000), "100000 × 100000 pixels"},
        {"wide", bmp_header(70000, 1), "70000 × 1 pixels"},
        {"zero", bmp_header(0, 0), "pic"},
        {"empty", QByteArray(), "Cannot read the picture"},
        {"junk", QByteArray(5000, '\x7f'), "Cannot read the picture"},
    };
    for (const Row& row : rows) {
        try {
            picture(row.bytes);
            ADD_FAILURE() << row.name << " accepted";
        } catch (const TavrinoError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.says))) << row.name << ": " << e.what();
        }
    }
    QTemporaryDir dir;
    EXPECT_THROW(import_picture_file(dir.path(), choice(), {}), FileFormatError);
}

}  // namespace

// The grid build asks its progress as it goes: a cancel at the first, the
// middle or the last question stops it with OperationCancelled, and left
// alone it reports cells done up to the whole grid.
TEST(PictureImport, CancelledGridBuildThrowsAndCompletedOneReportsItsCells)
{
    const QByteArray bytes = encoded(pattern(300, 700), "PNG");
    std::vector<std::pair<qint64, qint64>> asked;
    ImportChoice c = choice();
    c.progress = [&](qint64 done, qint64 total) {
        asked.emplace_back(done, total);
        return true;
    };
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    const ImportResult r = import_picture(b, QStringLiteral("pic"), c, CanvasGeometry{});
    EXPECT_EQ(r.project->engine->cellCount(), 300u * 700u);
    // 65536 cells between questions: rows of 300 cells, 218 rows apart.
    ASSERT_EQ(asked.size(), 4u);
    // 65536 / 300 gives 218 whole rows, or 65400 cells. The questions come at 0, 65400, 130800 and
    // 196200; the next step, 261600, would lie past the end.
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], (std::pair<qint64, qint64>{qint64(i) * 218 * 300, 210000}));

    for (size_t stopAt : {size_t(0), size_t(2), asked.size() - 1}) {
        SCOPED_TRACE(stopAt);
        size_t n = 0;
        // Says yes stopAt times and then no: with stopAt = 2 the third question is refused and n
        // ends at 3.
        c.progress = [&](qint64, qint64) { return n++ < stopAt; };
        // Each round needs a fresh buffer, since the import before it has moved the read position
        // of its own.
        QBuffer again(&copy);
        again.open(QIODevice::ReadOnly);
        EXPECT_THROW(import_picture(again, QStringLiteral("pic"), c, CanvasGeometry{}), OperationCancelled);
        // An exact count shows that nothing more is asked after the refusal.
        EXPECT_EQ(n, stopAt + 1);
    }
}
