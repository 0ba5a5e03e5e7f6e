/*
 * Reads an XML chip catalogue into families of chips and finds chips in them by name.
 * load_catalogue_file opens the file and hands it to load_catalogue, which parses the document,
 * picks one language's catalogue by its place under the root, searches it with get_node_dg for the
 * model's element and lets load_ic_families turn that element's children into families. Bad XML, a
 * missing catalogue or a bad number ends in a FileFormatError, while an unknown model is an
 * ordinary result with modelFound false. find_chip needs just the loaded list.
 */
#include "model/TIC_Class.h"
#include "model/Language.h"
#include "model/errors.h"
#include <QDomDocument>
#include <QFile>

// Tests the element itself before its children, so an outer match wins over a nested one. An
// element without child nodes is passed over even when its name fits, and the search goes on. No
// match gives a null element.
QDomElement get_node_dg(const QString& model, const QDomElement& start)
{
    if (start.isNull() || !start.hasChildNodes())
        return {};
    const QDomNamedNodeMap attrs = start.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        if (a.name() == QLatin1String("name") && a.value() == model)
            return start;
    }
    for (QDomNode n = start.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        QDomElement found = get_node_dg(model, n.toElement());
        if (!found.isNull())
            return found;
    }
    return {};
}

// A missing attribute counts as 0, but one that is present and not a number, such as an empty
// value, throws. Outer blanks are allowed: " 12 " gives 12.
static int intAttr(const QDomElement& e, const char* name)
{
    if (!e.hasAttribute(QLatin1String(name)))
        return 0;
    const QString v = e.attribute(QLatin1String(name));
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (!ok)
        throw FileFormatError(QStringLiteral("'%1' is not a valid integer value (attribute \"%2\" of element <%3>, line %4)")
                                  .arg(v, QLatin1String(name), e.tagName())
                                  .arg(e.lineNumber()));
    return n;
}

// Two levels are read, in file order: each child element is a family, each of its child elements a
// chip. A family is named by its "name" attribute, a chip by its tag.
IcList load_ic_families(const QDomElement& modelElement)
{
    IcList out;
    for (QDomElement fam = modelElement.firstChildElement(); !fam.isNull(); fam = fam.nextSiblingElement()) {
        ic_class f;
        f.com_name = fam.attribute(QStringLiteral("name"));
        f.controllerID = intAttr(fam, "ID");
        auto family = std::make_unique<TIC_Class>(f);
        for (QDomElement chip = fam.firstChildElement(); !chip.isNull(); chip = chip.nextSiblingElement()) {
            ic_class c;
            c.com_name = chip.tagName();
            c.ff_chip = intAttr(chip, "cchip");
            c.controllerID = intAttr(chip, "ID");
            // The description is taken just from text that comes first in the chip; a chip that is
            // empty or opens with an element keeps the default.
            const QDomNode first = chip.firstChild();
            if (first.isText())
                c.dedescribe = first.toText().data().trimmed();
            family->add(c);
        }
        out.push_back(std::move(family));
    }
    return out;
}

CatalogueResult load_catalogue(QIODevice& dev, const QString& fileName, const QString& lg, const QString& model)
{
    QDomDocument doc;
    QString err;
    int line = 0, col = 0;
    if (!doc.setContent(&dev, &err, &line, &col)) {
        throw FileFormatError(QStringLiteral("The chip catalogue \"%1\" is not valid XML: %2 (line %3, column %4)")
                                  .arg(fileName, err)
                                  .arg(line)
                                  .arg(col));
    }
    const QDomElement root = doc.documentElement();
    // Position decides, counted from 0 over elements, so comments between the catalogues do not
    // shift it.
    const int want = lang::chinese(lg) ? 0 : 1;
    QDomElement catalogue;
    int idx = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++idx) {
        if (idx == want) {
            catalogue = e;
            break;
        }
    }
    if (catalogue.isNull())
        throw FileFormatError(QStringLiteral("The chip catalogue \"%1\" has no catalogue number %2 for the language \"%3\"")
                                  .arg(fileName)
                                  .arg(want + 1)
                                  .arg(lg));
    CatalogueResult r;
    const QDomElement m = get_node_dg(model, catalogue);
    if (m.isNull())
        return r;
    r.modelFound = true;
    try {
        r.families = load_ic_families(m);
    } catch (const FileFormatError& e) {
        // intAttr knows the element and line but not the file, so the name is added here.
        throw FileFormatError(QStringLiteral("The chip catalogue \"%1\": %2").arg(fileName, e.message()));
    }
    return r;
}

CatalogueResult load_catalogue_file(const QString& path, const QString& lg, const QString& model)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("The chip catalogue \"%1\" cannot be read: %2").arg(path, f.errorString()));
    return load_catalogue(f, path, lg, model);
}

// The first match in family order wins and case matters. A null out merely asks whether the chip
// exists; without a match out stays as it was.
bool find_chip(const IcList& families, const QString& name, ic_class* out)
{
    for (const auto& fam : families)
        for (const ic_class& c : fam->ic_sub)
            if (c.com_name == name) {
                if (out)
                    *out = c;
                return true;
            }
    return false;
}
