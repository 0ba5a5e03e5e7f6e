/*
 * Streams the XML chip catalogue once from start to end and builds the chip families of one
 * controller model. The language selects a child of the root element, findModel() searches it for
 * the model, and families() collects the two element levels below. These steps share one
 * forward-moving reader and its depth counters, so each relies on the position where the one
 * before left it. Reading goes on to the end of the document after the families are found, so an
 * XML error further down still rejects the whole file. findChip() then searches the loaded
 * families by name.
 */
#include "model/ChipFamily.h"
#include "model/Language.h"
#include "model/errors.h"
#include <QXmlStreamReader>
#include <QFile>

namespace {

// The catalogue as the stream gives it. Whitespace between elements is no
// child node, as a DOM parser drops it too.
class CatalogueReader {
public:
    CatalogueReader(QIODevice& dev, const QString& fileName) : m_xml(&dev), m_file(fileName) {}

    CatalogueResult read(int want, const QString& languageCode, const QString& model)
    {
        CatalogueResult r;
        if (!next() || m_xml.tokenType() != QXmlStreamReader::StartElement)
            fail();
        int idx = -1;
        bool found = false;
        while (next()) {
            // Depth 2 means a direct child of the root. findModel() and families() move the same
            // reader on, and this loop resumes from where they stop; deeper elements do not
            // disturb the count.
            if (m_xml.tokenType() == QXmlStreamReader::StartElement && depth() == 2) {
                ++idx;
                if (idx == want) {
                    found = true;
                    r.modelFound = findModel(model);
                    if (r.modelFound)
                        r.families = families();
                }
            }
        }
        // next() returns false both at the end and on an error, and the helpers simply stop then.
        // Testing here turns an error met at any level into an exception instead of a partial
        // result.
        if (m_xml.hasError())
            fail();
        // A catalogue that exists but lacks the model is no error: it returns modelFound false and
        // no families.
        if (!found)
            throw FileFormatError(QStringLiteral("The chip catalogue \"%1\" has no catalogue number %2 for the language \"%3\"")
                                      .arg(m_file)
                                      .arg(want + 1)
                                      .arg(languageCode));
        return r;
    }

private:
    int depth() const { return m_depth; }

    // The next token that is not blank; false at the end or on an error.
    bool next()
    {
        for (;;) {
            m_xml.readNext();
            switch (m_xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                // The depth includes the element just opened, so the root has depth 1 and a start
                // tag at level 65 is refused.
                if (++m_depth > kMaxCatalogueDepth)
                    throw FileFormatError(
                        QStringLiteral("The chip catalogue \"%1\" nests elements deeper than %2 levels (line %3)")
                            .arg(m_file)
                            .arg(kMaxCatalogueDepth)
                            .arg(m_xml.lineNumber()));
                return true;
            case QXmlStreamReader::EndElement:
                // The closed element's depth is kept while m_depth falls back to its parent's.
                // After the end of an element at depth 3, m_endedDepth is 3 and m_depth is 2; the
                // callers use the former to recognise whose end they met.
                m_endedDepth = m_depth--;
                return true;
            case QXmlStreamReader::Characters:
                // Indentation must not count as a child node, or findModel() would take an element
                // holding nothing but blanks for one with content.
                if (m_xml.isWhitespace())
                    continue;
                return true;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::EntityReference:
                return true;
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                continue;
            }
        }
    }

    [[noreturn]] void fail()
    {
        throw FileFormatError(QStringLiteral("The chip catalogue \"%1\" is not valid XML: %2 (line %3, column %4)")
                                  .arg(m_file, m_xml.hasError() ? m_xml.errorString() : QStringLiteral("no root element"))
                                  .arg(m_xml.lineNumber())
                                  .arg(m_xml.columnNumber()));
    }

    // A missing attribute counts as 0, but one that is present must hold an integer: " 12 " gives
    // 12, while an empty value throws. The line is passed in by the caller for the message.
    int intAttr(const QXmlStreamAttributes& attrs, const char* name, const QString& tag, qint64 line)
    {
        if (!attrs.hasAttribute(QLatin1String(name)))
            return 0;
        const QString v = attrs.value(QLatin1String(name)).toString();
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        if (!ok)
            throw FileFormatError(
                QStringLiteral("The chip catalogue \"%1\": '%2' is not a valid integer value (attribute \"%3\" of element <%4>, line %5)")
                    .arg(m_file, v, QLatin1String(name), tag)
                    .arg(line));
        return n;
    }

    // From the start of the chosen catalogue: on return true the reader
    // stands on the first child of the model's element.
    bool findModel(const QString& model)
    {
        const int top = m_depth;  // the catalogue element
        // The catalogue element itself can be the model. A matching name makes an element a
        // candidate, and the token after it decides: anything but an end tag is a child node, so
        // <x name="M"/> is passed over and the search goes on.
        bool candidate = m_xml.attributes().value(QLatin1String("name")) == model;
        while (next()) {
            if (candidate && !(m_xml.tokenType() == QXmlStreamReader::EndElement))
                return true;  // the candidate has child nodes
            // The end of the catalogue element limits the search, so a model of the same name in
            // another language's catalogue is not found.
            if (m_xml.tokenType() == QXmlStreamReader::EndElement && m_endedDepth == top)
                return false;
            candidate = m_xml.tokenType() == QXmlStreamReader::StartElement
                        && m_xml.attributes().value(QLatin1String("name")) == model;
        }
        return false;
    }

    // The families below the model element; the reader stands on its first
    // child and is left after the element's end.
    ChipFamilies families()
    {
        ChipFamilies out;
        // On a start tag m_depth already counts the child, on text or a comment it is still the
        // model's own. With the model at depth 3 and a family as first child, m_depth is 4 and
        // modelDepth becomes 3.
        const int modelDepth = m_depth - (m_xml.tokenType() == QXmlStreamReader::StartElement ? 1 : 0);
        // The test comes before the next read because findModel() has already consumed the first
        // child's token; calling next() first would lose a family standing there.
        do {
            if (m_xml.tokenType() == QXmlStreamReader::EndElement && m_endedDepth == modelDepth)
                return out;
            // Direct children of the model element are families; text and comments between them
            // are skipped.
            if (m_xml.tokenType() != QXmlStreamReader::StartElement || m_depth != modelDepth + 1)
                continue;
            Chip f;
            const QXmlStreamAttributes fa = m_xml.attributes();
            f.name = fa.value(QLatin1String("name")).toString();
            f.familyId = intAttr(fa, "ID", m_xml.name().toString(), m_xml.lineNumber());
            auto family = std::make_unique<ChipFamily>(f);
            while (next()) {
                // The family's own end tag, one level below the model. The outer loop then reads
                // on to the next family or the model's end.
                if (m_xml.tokenType() == QXmlStreamReader::EndElement && m_endedDepth == modelDepth + 1)
                    break;
                if (m_xml.tokenType() != QXmlStreamReader::StartElement || m_depth != modelDepth + 2)
                    continue;
                // Name and attributes are taken before the next() below, which moves the reader
                // off the chip's start tag.
                Chip c;
                const QXmlStreamAttributes ca = m_xml.attributes();
                c.name = m_xml.name().toString();
                c.firstChip = intAttr(ca, "cchip", c.name, m_xml.lineNumber());
                c.familyId = intAttr(ca, "ID", c.name, m_xml.lineNumber());
                // Its first child node, when that is text, describes it.
                if (next() && m_xml.tokenType() == QXmlStreamReader::Characters)
                    c.description = m_xml.text().toString().trimmed();
                // The token read ahead for the description needs no second look: it is the chip's
                // end or something inside the chip, and the depth test above skips both that and
                // deeper elements.
                family->add(c);
                if (m_xml.tokenType() == QXmlStreamReader::EndElement && m_endedDepth == modelDepth + 1)
                    break;
            }
            out.push_back(std::move(family));
        } while (next());
        return out;
    }

    QXmlStreamReader m_xml;
    QString m_file;
    // Number of elements open at the current token, maintained by next().
    int m_depth = 0;
    int m_endedDepth = 0;
};

}  // namespace

CatalogueResult loadChipCatalogue(QIODevice& dev, const QString& fileName, const QString& languageCode, const QString& model)
{
    CatalogueReader reader(dev, fileName);
    // Positions count from 0: the first child of the root serves Chinese, the second every other
    // language.
    return reader.read(lang::chinese(languageCode) ? 0 : 1, languageCode, model);
}

CatalogueResult loadChipCatalogueFile(const QString& path, const QString& languageCode, const QString& model)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("The chip catalogue \"%1\" cannot be read: %2").arg(path, f.errorString()));
    return loadChipCatalogue(f, path, languageCode, model);
}

// The first match in catalogue order wins when a name occurs in several families. out may be null
// for a mere test of existence, and it is left untouched when nothing is found.
bool findChip(const ChipFamilies& families, const QString& name, Chip* out)
{
    for (const auto& fam : families)
        for (const Chip& c : fam->chips)
            if (c.name == name) {
                if (out)
                    *out = c;
                return true;
            }
    return false;
}
