// Reading the chip catalogue: which catalogue, which model element, and what
// each family and chip entry holds.
#include "model/ChipFamily.h"
#include "model/errors.h"
#include <gtest/gtest.h>
#include <QBuffer>

namespace {

// Parses a document from memory. The copy is needed because QBuffer takes a pointer to a non-const
// array; name stands in for the file name that error messages must show.
CatalogueResult load(const QByteArray& xml, const QString& languageCode, const QString& model,
                     const QString& name = QStringLiteral("mem.xml"))
{
    QByteArray bytes = xml;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    return loadChipCatalogue(buf, name, languageCode, model);
}

// The chips of all families in one list, family by family, so a comparison checks the order as
// well.
QStringList chipNames(const CatalogueResult& r)
{
    QStringList out;
    for (const auto& f : r.families)
        for (const Chip& c : f->chips)
            out << c.name;
    return out;
}

// The comment and the blank lines between the catalogues do not count as
// catalogues.
const QByteArray kTwoLanguages = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <!-- chips per controller model -->
  <a><m name="QX-B"><f name="单线" ID="1"><UCS1903 cchip="1" ID="4">中文说明</UCS1903></f></m></a>
  <b><m name="QX-B"><f name="Single" ID="1"><WS2811 cchip="1" ID="16">English text</WS2811></f></m></b>
</root>)";

// The catalogue is chosen by position, not by element name: the elements here are called a and b.
// "cn" takes the first; "en" and also "de" take the second.
TEST(Catalogue, LanguagePicksTheCatalogue)
{
    struct Case {
        const char* languageCode;
        const char* chip;
    };
    for (const Case& c : {Case{"cn", "UCS1903"}, Case{"en", "WS2811"}, Case{"de", "WS2811"}}) {
        SCOPED_TRACE(c.languageCode);
        const CatalogueResult r = load(kTwoLanguages, QLatin1String(c.languageCode), "QX-B");
        ASSERT_TRUE(r.modelFound);
        EXPECT_EQ(chipNames(r), QStringList{QLatin1String(c.chip)});
    }
}

// Element names of families are free ("fam" here, "f" elsewhere), while a chip's element name is
// the chip's name.
TEST(Catalogue, FamilyAndChipEntries)
{
    const QByteArray xml = R"(<r><cn><m name="QX-C">
        <fam name="RGBW" ID="7">
          <SK6812 cchip="3" ID="52">  four channels  </SK6812>
          <TM1814 ID="17"/>
        </fam>
        <fam/>
      </m></cn></r>)";
    const CatalogueResult r = load(xml, "cn", "QX-C");
    ASSERT_EQ(r.families.size(), 2u);

    const Chip fam = r.families[0]->familyChip();
    // After the leading 0 the values are name, description, ID and cchip. A family seen as a chip
    // has no description and a cchip of 0.
    EXPECT_EQ(fam, (Chip{0, "RGBW", "", 7, 0}));
    ASSERT_EQ(r.families[0]->chipCount(), 2);
    // The blanks around the text in the file are gone from the description.
    EXPECT_EQ(r.families[0]->chipAt(0), (Chip{0, "SK6812", "four channels", 52, 3}));
    // Missing attributes read as 0, a missing text as an empty description.
    EXPECT_EQ(r.families[0]->chipAt(1), (Chip{0, "TM1814", "", 17, 0}));
    // Valid indexes run from 0 to chipCount() - 1; the first one past the end throws.
    EXPECT_THROW(r.families[0]->chipAt(2), std::out_of_range);

    // An empty family element isn't skipped. It keeps its place in the list with a blank name, ID
    // 0 and no chips.
    EXPECT_EQ(r.families[1]->familyChip(), (Chip{0, "", "", 0, 0}));
    EXPECT_EQ(r.families[1]->chipCount(), 0);
}

// The text of one chip must not carry over to the next. B2 is empty and C3 holds only a child
// element, so both would show "first" if the description weren't reset between chips.
TEST(Catalogue, ChipWithoutTextAfterOneWithText)
{
    const QByteArray xml = R"(<r><cn><m name="QX-A"><f name="x" ID="1">
        <A1 cchip="1" ID="16">first</A1><B2 cchip="1" ID="32"></B2><C3 cchip="1" ID="97"><sub/></C3>
      </f></m></cn></r>)";
    const CatalogueResult r = load(xml, "cn", "QX-A");
    ASSERT_EQ(r.families.size(), 1u);
    ASSERT_EQ(r.families[0]->chipCount(), 3);
    EXPECT_EQ(r.families[0]->chipAt(0).description, QStringLiteral("first"));
    EXPECT_EQ(r.families[0]->chipAt(1).description, QString());
    EXPECT_EQ(r.families[0]->chipAt(2).description, QString());
}

TEST(Catalogue, SameNamedFamiliesStayTwoEntriesInFileOrder)
{
    const QByteArray xml = R"(<r><cn><m name="QX-D">
        <f name="dup" ID="1"><X1 ID="4"/></f>
        <f name="dup" ID="2"><X2 ID="3"/></f>
      </m></cn></r>)";
    const CatalogueResult r = load(xml, "cn", "QX-D");
    ASSERT_EQ(r.families.size(), 2u);
    // The IDs tell the two apart: merging by name would leave one entry, and sorting the chips by
    // ID would put X2 (3) before X1 (4).
    EXPECT_EQ(r.families[0]->familyChip().familyId, 1);
    EXPECT_EQ(r.families[1]->familyChip().familyId, 2);
    EXPECT_EQ(chipNames(r), (QStringList{"X1", "X2"}));
}

TEST(Catalogue, FindsTheFirstModelElementWithChildrenDepthFirst)
{
    // The childless QX-E is passed over; the nested one is found; the later
    // top-level one is never reached.
    const QByteArray xml = R"(<r><cn>
        <m name="QX-E"/>
        <series name="QX"><group><m name="QX-E"><f name="deep" ID="1"><A ID="151"/></f></m></group></series>
        <m name="QX-E"><f name="late" ID="2"><B ID="152"/></f></m>
      </cn><en/></r>)";
    const CatalogueResult r = load(xml, "cn", "QX-E");
    ASSERT_TRUE(r.modelFound);
    ASSERT_EQ(r.families.size(), 1u);
    // "late" here would mean that the direct children were searched before the nested ones.
    EXPECT_EQ(r.families[0]->familyChip().name, QStringLiteral("deep"));
}

// The first name differs only in the case of its last letter, the second is absent altogether.
// Neither is an error: the load succeeds with modelFound false and no families.
TEST(Catalogue, ModelNameMustMatchExactly)
{
    const CatalogueResult r = load(kTwoLanguages, "cn", "QX-b");
    EXPECT_FALSE(r.modelFound);
    EXPECT_TRUE(r.families.empty());
    EXPECT_FALSE(load(kTwoLanguages, "cn", "QX-W").modelFound);
}

// Covers a family attribute and both chip attributes with letters, a decimal, an empty value and
// 99999999999, which is above the 32-bit limit of 2147483647. An empty value is an error, whereas
// a missing attribute reads as 0.
TEST(Catalogue, NonIntegerAttributeNamesTheAttributeAndTheFile)
{
    struct Case {
        const char* family;
        const char* chip;
        const char* attribute;
        const char* value;
    };
    for (const Case& c : {Case{R"(ID="x1")", R"(cchip="1" ID="4")", "ID", "x1"},
                          Case{R"(ID="1")", R"(cchip="2.5" ID="4")", "cchip", "2.5"},
                          Case{R"(ID="1")", R"(cchip="1" ID="")", "ID", ""},
                          Case{R"(ID="1")", R"(cchip="1" ID="99999999999")", "ID", "99999999999"}}) {
        SCOPED_TRACE(c.value);
        const QByteArray xml = QByteArray("<r><cn><m name=\"QX-B\"><f name=\"n\" ") + c.family + "><CHIP " + c.chip +
                               "/></f></m></cn></r>";
        try {
            load(xml, "cn", "QX-B", "Con_icType.dll");
            ADD_FAILURE() << "no error";
        } catch (const FileFormatError& e) {
            const QString m = e.message();
            // The message has the attribute in double quotes and the value in single ones, so the
            // empty value must still show up as ''.
            EXPECT_TRUE(m.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.attribute)))) << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("'%1'").arg(QLatin1String(c.value)))) << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("Con_icType.dll"))) << m.toStdString();
        }
    }
}

TEST(Catalogue, MalformedOrIncompleteFileNamesTheFile)
{
    // In turn: a closing tag that doesn't match, no content at all, and well-formed XML with only
    // one catalogue.
    for (const QByteArray& xml : {QByteArray("<r><cn><m name=\"QX-B\"></cn></r>"), QByteArray(""),
                                  QByteArray("<r><cn/></r>")}) {
        SCOPED_TRACE(xml.toStdString());
        try {
            // The last document has no second catalogue for English.
            load(xml, "en", "QX-B", "broken.dll");
            ADD_FAILURE() << "no error";
        } catch (const FileFormatError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("broken.dll"))) << e.message().toStdString();
        }
    }
}

// A file of 200 000 nested elements is refused at once, not parsed for
// minutes; nesting within the limit still reads.
TEST(Catalogue, DeepNestingIsRefused)
{
    // The elements are never closed, so the text is malformed as well. The message checked below
    // must be the one about depth, which shows that the reader stopped there and didn't run on to
    // the end.
    QByteArray deep = "<r><cn>";
    for (int k = 0; k < 200000; ++k)
        deep += "<x>";
    try {
        load(deep, "cn", "QX-B", "deep.dll");
        ADD_FAILURE() << "no error";
    } catch (const FileFormatError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("deep.dll"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("deeper than 64"))) << e.message().toStdString();
    }
    // The deepest element is the chip: r and cn, 58 times x, then m, f and C1 make 2 + 58 + 3 = 63
    // levels, just within the limit of 64.
    QByteArray ok = "<r><cn>";
    for (int k = 0; k < 58; ++k)
        ok += "<x>";
    ok += "<m name=\"QX-B\"><f name=\"F\" ID=\"1\"><C1 cchip=\"1\" ID=\"2\"/></f></m>";
    for (int k = 0; k < 58; ++k)
        ok += "</x>";
    ok += "</cn></r>";
    EXPECT_EQ(chipNames(load(ok, "cn", "QX-B")), QStringList{QStringLiteral("C1")});
}

// A file that can't be opened gives the same exception type as one with bad content, so callers
// need a single handler.
TEST(Catalogue, MissingFileNamesThePath)
{
    try {
        loadChipCatalogueFile(QStringLiteral("/nonexistent/Con_icType.dll"), "cn", "QX-B");
        ADD_FAILURE() << "no error";
    } catch (const FileFormatError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/Con_icType.dll")));
    }
}

TEST(Catalogue, FindChipAcrossFamilies)
{
    const QByteArray xml = R"(<r><cn><m name="QX-B">
        <f name="a" ID="1"><A ID="4"/></f><f name="b" ID="2"><DMX512标准 cchip="2" ID="13">dmx</DMX512标准></f>
      </m></cn></r>)";
    const CatalogueResult r = load(xml, "cn", "QX-B");
    Chip found;
    // The match is in the second family, so the search must go on past the first. The whole entry
    // is copied out, with its description, ID and cchip.
    ASSERT_TRUE(findChip(r.families, QStringLiteral("DMX512标准"), &found));
    EXPECT_EQ(found, (Chip{0, QStringLiteral("DMX512标准"), "dmx", 13, 2}));
    EXPECT_FALSE(findChip(r.families, QStringLiteral("b"), nullptr));  // a family is not a chip
}

}  // namespace
