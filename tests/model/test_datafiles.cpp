// The data files that ship beside the program: a broken one fails here, not
// in front of the user.
#include "model/Settings.h"
#include "model/ChipFamily.h"
#include "output/SdOutput.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QSettings>
#include <algorithm>

namespace {

// The folder is fixed at build time, so the tests find the files whatever the working directory
// is.
QString dataPath(const QString& name)
{
    return QDir(QStringLiteral(TAVRINO_DATA_DIR)).filePath(name);
}

bool hasCjk(const QString& s)
{
    // The bound takes in more than ideographs: full-width punctuation such as "：" (U+FF1A) counts
    // too, and so do surrogate halves. Accented Latin letters lie below it.
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// The order matters: a model's place in this list is the index handed to sdout::chip_accepted, and
// TheWritersTableIsNotEmpty relies on the same places.
const QStringList kModels = {"QX-W", "QX-A", "QX-B", "QX-C", "QX-D", "QX-E"};
const QString kDmx = QStringLiteral("DMX512标准");

// Chip codes each model's SD writer accepts, as the writer itself answers
// (codes in needV2 count only with chip variant 2): the catalogue must offer
// exactly what the writer can write.
struct Accepted {
    QString model;
    int modelIndex = 0;
    // Codes accepted with both chip variant 0 and chip variant 1.
    QSet<int> codes;
    QSet<int> needV2;
    // Asks the writer about the chip's own variant instead of looking in the two sets, so it also
    // judges codes outside the range that was probed for them.
    bool accepts(const Chip& c) const { return sdout::chip_accepted(modelIndex, c.familyId, c.firstChip); }
};

std::vector<Accepted> acceptedByTheWriter()
{
    std::vector<Accepted> out;
    for (int t = 0; t < int(kModels.size()); ++t) {
        Accepted a{kModels[t], t, {}, {}};
        // Only codes 0 to 1023 are probed. A higher code would not be missed by the coverage test
        // if the catalogue left it out.
        for (int code = 0; code < 1024; ++code) {
            // Both variants must pass. A code that passes with just one of them goes to needV2 if
            // variant 2 is accepted, and otherwise into neither set.
            if (sdout::chip_accepted(t, code, 0) && sdout::chip_accepted(t, code, 1))
                a.codes.insert(code);
            else if (sdout::chip_accepted(t, code, 2))
                a.needV2.insert(code);
        }
        out.push_back(a);
    }
    return out;
}

struct ModelLanguage {
    Accepted acc;
    QString languageCode;
};

void PrintTo(const ModelLanguage& m, std::ostream* os)
{
    *os << m.acc.model.toStdString() << " " << m.languageCode.toStdString();
}

// Six models in two languages give twelve cases, each carrying its own copy of the model's
// accepted codes.
std::vector<ModelLanguage> allModelsBothLanguages()
{
    std::vector<ModelLanguage> out;
    for (const Accepted& a : acceptedByTheWriter())
        for (const char* languageCode : {"cn", "en"})
            out.push_back({a, QLatin1String(languageCode)});
    return out;
}

// Keeps the order of the families and of the chips within them, which
// EnglishMirrorsChineseChipForChip needs to compare two lists by index.
std::vector<Chip> chipsOf(const ChipFamilies& families)
{
    std::vector<Chip> out;
    for (const auto& f : families)
        for (int i = 0; i < f->chipCount(); ++i)
            out.push_back(f->chipAt(i));
    return out;
}

class ShippedCatalogue : public ::testing::TestWithParam<ModelLanguage> {};

// Checks both directions: each chip in the catalogue must be accepted by the writer, and each code
// the writer accepts must be in the catalogue.
TEST_P(ShippedCatalogue, CoversEveryAcceptedChipAndNothingElse)
{
    const Accepted& acc = GetParam().acc;
    const QString& languageCode = GetParam().languageCode;
    const CatalogueResult r = loadChipCatalogueFile(dataPath("Con_icType.dll"), languageCode, acc.model);
    ASSERT_TRUE(r.modelFound);
    // Stops here on an empty catalogue, since the loops over families and chips would then check
    // nothing.
    ASSERT_FALSE(r.families.empty());

    for (const auto& fam : r.families) {
        const Chip head = fam->familyChip();
        EXPECT_FALSE(head.name.isEmpty());
        EXPECT_EQ(head.ID, 0);
        EXPECT_GT(fam->chipCount(), 0) << head.name.toStdString();
    }

    const std::vector<Chip> chips = chipsOf(r.families);
    // A set, because several chips may share one code and one of them is enough to cover it.
    QSet<int> offered;
    for (const Chip& c : chips) {
        // A chip the model does not accept would give header-only SD files.
        EXPECT_TRUE(acc.accepts(c)) << c.name.toStdString() << " code " << c.familyId;
        EXPECT_FALSE(c.description.isEmpty()) << c.name.toStdString();
        // Only the description is tested for Chinese text. Names may keep it in English as well,
        // as kDmx does.
        if (languageCode != QLatin1String("cn")) {
            EXPECT_FALSE(hasCjk(c.description)) << c.description.toStdString();
        }
        // A refused chip does not count as covering its code. A code from needV2 that is listed
        // only with a variant the writer refuses is therefore still reported as missing.
        if (acc.accepts(c))
            offered.insert(c.familyId);
    }
    for (int code : acc.codes)
        EXPECT_TRUE(offered.contains(code)) << "missing code " << code;
    for (int code : acc.needV2)
        EXPECT_TRUE(offered.contains(code)) << "missing code " << code << " with cchip 2";

    // The new-project dialog keys the 512-channel rule on this exact name, in
    // both languages.
    Chip dmx;
    // An assertion, because without a match there is no chip to put to the writer in the next
    // check.
    ASSERT_TRUE(findChip(r.families, kDmx, &dmx));
    EXPECT_TRUE(acc.accepts(dmx));
}

TEST(ShippedCatalogue, TheWritersTableIsNotEmpty)
{
    // A few codes of each kind, so the derived table cannot come out empty.
    const std::vector<Accepted> all = acceptedByTheWriter();
    ASSERT_EQ(all.size(), 6u);
    // The indexes follow kModels: 1 is QX-A, 3 is QX-C.
    EXPECT_TRUE(all[1].codes.contains(97));      // QX-A
    EXPECT_TRUE(all[3].needV2.contains(13));     // QX-C: 13 only with variant 2
    EXPECT_TRUE(all[4].needV2.contains(1));      // QX-D
    EXPECT_TRUE(all[5].codes.contains(158));     // QX-E
    // Guards the other way: a writer that accepted every code would pass the checks above but fail
    // here.
    EXPECT_FALSE(all[0].codes.contains(200));    // QX-W
    for (const Accepted& a : all)
        EXPECT_GE(a.codes.size(), 3) << a.model.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllModels, ShippedCatalogue, ::testing::ValuesIn(allModelsBothLanguages()),
                         [](const auto& info) {
                             QString n = info.param.acc.model + QLatin1Char('_') + info.param.languageCode;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the dash goes: QX-A with cn becomes QXA_cn.
                             return n.remove(QLatin1Char('-')).toStdString();
                         });

TEST(ShippedCatalogue, EnglishMirrorsChineseChipForChip)
{
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        const CatalogueResult cn = loadChipCatalogueFile(dataPath("Con_icType.dll"), "cn", model);
        const CatalogueResult en = loadChipCatalogueFile(dataPath("Con_icType.dll"), "en", model);
        // The sizes must match before the loop, which uses one index for both lists.
        ASSERT_EQ(cn.families.size(), en.families.size());
        for (size_t f = 0; f < cn.families.size(); ++f) {
            EXPECT_EQ(cn.families[f]->familyChip().familyId, en.families[f]->familyChip().familyId);
            // Family names are translated, so only their codes are compared across languages. Chip
            // names, further down, must be identical in both.
            EXPECT_FALSE(hasCjk(en.families[f]->familyChip().name));
        }
        const auto a = chipsOf(cn.families), b = chipsOf(en.families);
        ASSERT_EQ(a.size(), b.size());
        // Chips are compared place by place, so the same chips in another order fail too.
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_EQ(a[i].familyId, b[i].familyId);
            EXPECT_EQ(a[i].firstChip, b[i].firstChip);
        }
    }
}

// Captioned controls of the main window, the new-project dialog, the module
// dialog and the tool windows.
const QStringList kMainSections = {
    "f1_b1", "f1_b2", "TabSheet2", "TabSheet3", "TabSheet4", "home", "b_bmp", "i_dxf", "s_addcir", "block",
    "module", "select", "delcir", "b_congdie", "b_layer", "paste", "forward", "b_cj_add", "b_cj_del", "copy2",
    "cut2", "pate2", "double", "block2", "del2", "video", "screenshot", "Animatio", "word", "layer", "stop",
    "play", "First", "last", "outdxf", "outmov", "outbmp", "oubsd", "m_newport", "m_addpix", "m_new",
    "m_open", "m_save", "m_exit", "s1", "s2", "s3", "z1"};
const QStringList kNewProjectSections = {"lbl3", "lbl4", "grp1", "grp2", "grp3", "lbl5", "lbl6",
                                         "lbl7", "lbl1", "btn1", "lbl2", "btn2", "btn3"};
const QStringList kModuleSections = {"f3_CheckBox1", "f3_row", "f3_col", "f3_g1", "f3_g2", "f3_cancel", "f3_ok"};
const QStringList kToolWindowSections = {
    "f11_g1", "f11_l1", "f11_open", "f11_save", "f11_del", "f11_clear", "f11_TabSheet1", "f11_TabSheet2",
    "f11_TabSheet3", "f11_g2", "f11_g3", "f11_g4", "f11_l2", "f11_l3", "f11_l4", "f11_l5", "f11_close",
    "F13_StaticText1", "F13_StaticText2", "F13_StaticText3", "f13_b1", "f13_b2", "f13_b3", "f13_b4",
    "flash_l1", "flash_l2", "flash_b1", "flash_b2", "flash_b3", "flash_b4",
    "f5_star", "f5_end", "f5_cancel", "f5_copy", "f7_star", "f7_end", "f7_cancel", "f7_cut",
    "f8_star", "f8_end", "f8_cancel", "f8_del", "f9_star", "f9_end", "f9_cancel", "f9_raise"};
const QStringList kCommissionSections = {"testpattern", "pattern_ports", "pattern_walk", "pattern_rgbw",
                                         "outwiring",   "power",         "verifyAfterWriting", "verifyCard"};
// Captions that are the same word in every language.
const QStringList kLatinInChinese = {"home"};

TEST(ShippedLangFile, EveryCaptionInBothLanguages)
{
    const QString path = dataPath("lang.ini");
    // QSettings reports no error for a file that does not exist, it just comes up empty, so
    // existence is checked separately.
    ASSERT_TRUE(QFile::exists(path));
    // The file is read twice: raw shows whether a key exists and what type it has, while lang
    // gives the caption as the program gets it.
    QSettings raw(path, QSettings::IniFormat);
    ASSERT_EQ(raw.status(), QSettings::NoError);
    const settings::LangFile lang(path);

    for (const QStringList* group :
         {&kMainSections, &kNewProjectSections, &kModuleSections, &kToolWindowSections, &kCommissionSections}) {
        for (const QString& section : *group) {
            SCOPED_TRACE(section.toStdString());
            for (const char* code : {"cn", "en"}) {
                const QString key = section + QLatin1Char('/') + QLatin1String(code);
                // A missing key ends the whole test, while the softer checks below go on to the
                // next caption.
                ASSERT_TRUE(raw.contains(key)) << code;
                // An unquoted comma would turn the caption into a list.
                EXPECT_EQ(raw.value(key).typeId(), QMetaType::QString) << code;
                const QString caption = lang.caption(section, QLatin1String(code));
                EXPECT_FALSE(caption.trimmed().isEmpty()) << code;
                EXPECT_NE(caption, QStringLiteral("cn")) << code;
            }
            EXPECT_FALSE(hasCjk(lang.caption(section, "en")));
            // A Chinese caption needs at least one such character, which catches an English text
            // left in the cn entry. Words listed in kLatinInChinese are exempt.
            if (!kLatinInChinese.contains(section)) {
                EXPECT_TRUE(hasCjk(lang.caption(section, "cn")));
            }
        }
    }
}

TEST(ShippedLangFile, KeepsSpacesInsideCaptions)
{
    // Label captions carry their own spacing before the edit beside them.
    const settings::LangFile lang(dataPath("lang.ini"));
    // Compared to the last space, because QSettings drops the spaces around an unquoted value: the
    // two at the end survive only if the file quotes the caption.
    EXPECT_EQ(lang.caption("lbl3", "cn"), QStringLiteral("高  :  "));
    EXPECT_EQ(lang.caption("f3_row", "cn"), QStringLiteral("行： "));
}

TEST(ShippedConfig, NamesEveryModelAndTheOutputFolder)
{
    const settings::Config c = settings::readConfig(dataPath("config.ini"));
    EXPECT_EQ(c.languageCode, QStringLiteral("cn"));
    EXPECT_FALSE(c.sdFolderName.isEmpty());
    EXPECT_NE(c.sdFolderName, QStringLiteral("cn"));
    EXPECT_TRUE(c.supportEmail.contains(QLatin1Char('@'))) << c.supportEmail.toStdString();
    // The shipped configuration must give each model its own built-in name, so QX-A comes back as
    // QX-A.
    for (const QString& m : kModels)
        EXPECT_EQ(c.modelName(m), m);
}

TEST(ShippedPictures, CursorsAndHomePictureLoad)
{
    struct Case {
        const char* file;
        QSize size;
    };
    for (const Case& k : {Case{"cur/12.cur", {32, 32}}, Case{"cur/sadd.cur", {32, 32}}, Case{"cur/Morvex.bmp", {48, 48}}}) {
        SCOPED_TRACE(k.file);
        QImageReader reader(dataPath(k.file));
        const QImage img = reader.read();
        // Reading stops the test on a broken picture and prints the reader's own reason, since a
        // size of nothing would say little.
        ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(img.size(), k.size);
    }
    // A cursor that is all transparent or all opaque would be useless.
    const QImage cur = QImageReader(dataPath("cur/12.cur")).read().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < cur.height(); ++y)
        for (int x = 0; x < cur.width(); ++x)
            opaque += qAlpha(cur.pixel(x, y)) > 0;
    // Of the 32 x 32 = 1024 pixels, more than 20 and fewer than 512 must be visible.
    EXPECT_GT(opaque, 20);
    EXPECT_LT(opaque, cur.width() * cur.height() / 2);
    // The corner must be see-through, which a picture loaded without its mask would not give.
    EXPECT_EQ(qAlpha(cur.pixel(0, 0)), 0);

    // The hotspot sits on the drawn centre, where QCursor puts it by default.
    for (const char* name : {"cur/12.cur", "cur/sadd.cur"}) {
        QFile f(dataPath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Six bytes of file header and the first eight of the first image entry, just enough to
        // reach the hotspot.
        const QByteArray b = f.read(14);
        ASSERT_EQ(b.size(), 14);
        // The type field tells a cursor, 2, from an icon, 1, which otherwise has the same layout.
        EXPECT_EQ(uchar(b[2]), 2) << name << ": not a cursor file";
        // Two 16-bit numbers, low byte first: bytes 0x10 and 0x00 give 16, half of the 32 pixel
        // side. The casts keep bytes above 0x7F from turning negative.
        const int hx = uchar(b[10]) | uchar(b[11]) << 8, hy = uchar(b[12]) | uchar(b[13]) << 8;
        EXPECT_EQ(hx, 16) << name;
        EXPECT_EQ(hy, 16) << name;
        const QImage img = QImageReader(dataPath(name)).read().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(qAlpha(img.pixel(hx, hy)), 0) << name;
    }
}

TEST(ShippedShaders, DeclareWhatTheViewBinds)
{
    QFile vert(dataPath("vert.ocx")), frag(dataPath("frag.ocx"));
    ASSERT_TRUE(vert.open(QIODevice::ReadOnly));
    ASSERT_TRUE(frag.open(QIODevice::ReadOnly));
    const QByteArray v = vert.readAll(), f = frag.readAll();
    // OpenGL looks up attributes and uniforms by name at run time, so a renamed one could still
    // compile and go unnoticed until drawing. The match is on the exact text, spacing included.
    for (const char* name : {"attribute vec3 vPosition", "attribute vec4 mcolor", "vPtex", "uniform int black_color"})
        EXPECT_TRUE(v.contains(name)) << name;
    EXPECT_TRUE(f.contains("gl_FragColor"));
}

TEST(ShippedData, CopiedBesideTheExecutables)
{
    for (const char* name : {"config.ini", "lang.ini", "Con_icType.dll", "vert.ocx", "frag.ocx", "cur/12.cur",
                             "cur/sadd.cur", "cur/Morvex.bmp"}) {
        // The same relative name is opened in the data folder and in the program folder, so a copy
        // that is missing or out of date fails.
        QFile src(dataPath(name)), copy(QDir(QStringLiteral(TAVRINO_BIN_DIR)).filePath(name));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly)) << name;
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << name;
        // Compared inside EXPECT_TRUE so that a mismatch prints the file name and not the contents
        // of two binary files.
        EXPECT_TRUE(src.readAll() == copy.readAll()) << name << " differs from its copy";
    }
}

}  // namespace
