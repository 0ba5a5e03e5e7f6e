#pragma once
// Reader of AutoCAD drawings of an installation: circles (and ellipses) are
// light points, chains of lines run from a port's label through its points
// in wiring order, and a TEXT or MTEXT label ("P5", "C2P5") names the port.
// Only the subset of ASCII DXF that AutoCAD writes is understood: one item
// per line, group codes right-aligned in three characters.
#include "model/errors.h"
#include "model/records.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

class Project;
class Controller;
class QIODevice;

struct DxfLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool valid = false;
};

struct DxfCircle {
    double x = 0, y = 0;
};

// Grid column and row of a claimed circle.
struct DxfCircleCentre {
    int x = 0, y = 0;
};

struct DxfText {
    int c = -1;  // controller number of the label, -1 if none
    int p = -1;  // port number, -1 if none
    QString txt;
    double x = 0, y = 0;             // insertion point as drawn
    std::vector<DxfLine> line;      // lines of the chain entered at their start
    std::vector<DxfCircleCentre> cir;       // circles of the chain, in order
    qint64 fileLine = 0;             // where the text's entity starts, for messages
};

// Sizes a drawing may not exceed; every list is checked before it grows.
struct DxfLimits {
    qsizetype maxLineLength = 64 * 1024;
    qsizetype maxCircles = qsizetype(1) << 23;
    qsizetype maxLines = qsizetype(1) << 24;
    qsizetype maxTexts = qsizetype(1) << 20;
    double maxCoordinate = 1e12;
    int maxControllers = 1024;
};

class DxfReader {
public:
    DxfReader();

    // Cells of the grid built and in all; false cancels (OperationCancelled).
    ProgressFn progress;

    std::vector<DxfText> texts;   // every text read, in file order
    std::vector<DxfText> chainedTexts;  // texts whose chain reached a circle, in texts order
    std::vector<DxfLine> lines; // lines as drawn; after the chains, those not consumed
    std::vector<DxfCircle> circles;   // circle centres as drawn; after the chains, those not claimed
    double circleRadius = 0;      // radius of the last circle read
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // bounding box of the centres (xmin, ymin, xmax, ymax) as drawn
    double ELLIPSE_11 = 0, ELLIPSE_21 = 0;
    uint8_t sawEllipse = 0;
    int controllerCount = 0;

    DxfLimits limits;
    // Texts that are not well-formed labels are ignored (and listed in one
    // notice) instead of stopping the import.
    bool skipOtherTexts = false;
    // Messages for the user that do not stop the import, in order.
    QStringList notices;

    // Reads the drawing. Throws FileFormatError naming fileName, the line and
    // the fault; a file that ends inside an entity or inside the ENTITIES
    // section is refused as truncated.
    void read(QIODevice& dev, const QString& fileName);
    void read(const QByteArray& bytes, const QString& fileName);

    // The whole import into `p`: reads the drawing, then builds a blank grid
    // that holds every circle, with p's controller type, chip, path and panel
    // geometry, and the controllers and points of the chains (parseDxf).
    // Throws as read and parseDxf do; p is then only fit to be discarded,
    // so callers pass a project of its own and swap it in on success.
    void opendxf(QIODevice& dev, const QString& fileName, Project& p);
    void opendxf(const QString& filename, Project& p);

    // Grid size and cell of every circle (normalisation); throws for no
    // circle, a radius below 0.5 or a drawing too large for a grid.
    void normalise();
    int rows() const { return m_h; }
    int cols() const { return m_w; }
    // Controller and port numbers of every text. Throws (or, with
    // skipOtherTexts, ignores the text) for a malformed label.
    void parse_labels();
    // Follows the labelled chains and fills chainedTexts.
    void followChains();
    // Number of controllers the chains need (0 without chains).
    int controller_count(int port_n) const;
    // Everything after reading: builds the layout into `p`, which already
    // holds a blank grid of rows() × cols() cells of the project type.
    void parseDxf(Project& p);

    void clearTexts() { texts.clear(); }
    void clearChainedTexts() { chainedTexts.clear(); }

    QString fileName() const { return m_fileName; }

private:
    struct Reader;
    // An entity the reader understands: the name after its group code "  0"
    // and the reader of its group codes.
    struct EntityKind {
        const char* name;
        void (DxfReader::*read)(Reader& r);
    };
    static const EntityKind* entityKind(QByteArrayView name);
    void read(Reader& r, const QString& fileName);
    void clearDrawing();
    void readEntity(Reader& r, const EntityKind& kind);
    void readLineEntity(Reader& r);
    DxfCircle readCentre(Reader& r);
    void readCircleEntity(Reader& r);
    void readEllipseEntity(Reader& r);
    void readTextEntity(Reader& r);
    QString where(qint64 line) const;
    QString textPlace(const DxfText& t) const;
    void countControllers(int port_n, bool labelsNameControllers);
    void placeChain(Project& p, size_t label, bool labelsNameControllers, std::vector<int>& portOwner);
    void placePoint(Project& p, Controller& ctl, const DxfText& label, int ci, int pi, int64_t j);

    QString m_fileName;
    std::vector<DxfCircleCentre> m_cell;  // grid cell of every circle of circles
    int m_h = 0, m_w = 0;
    bool m_normalised = false;
};

// The decimal number of a label or a drawing value, Delphi-style: optional
// blanks before, an optional sign, digits. False when it is not one.
bool dxf_parse_int(QStringView s, int* out);
// Rounds half to even, as the reader rounds coordinates.
double dxf_round(double v);
