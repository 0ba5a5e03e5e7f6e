#pragma once
// The canvas's gesture state and what each mouse press, move, release and
// wheel step does to the layout: tool clicks, rubber bands, painting single
// points, module preview and placement, selection drags, zoom and pan. No
// widgets: the canvas widget forwards its events here and acts on the
// returned outcome (repaint, status texts, tree, timer).
#include "model/records.h"
#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

struct LayoutData;
class LayoutEngine;
class CanvasToolSet;

class CanvasGestures {
public:
    explicit CanvasGestures(LayoutData& project);
    ~CanvasGestures();
    CanvasGestures(const CanvasGestures&) = delete;
    CanvasGestures& operator=(const CanvasGestures&) = delete;

    enum Button { Left, Middle, Right };

    // What the widget has to do after an event.
    struct Outcome {
        bool repaint = false;
        bool panned = false;          // the overview page rebuilds its playback copy
        bool startAreaTimer = false;  // frame editor's area tool: second click
        bool cancelled = false;       // right click: tools released, cursor reset
        std::array<std::optional<QString>, 4> status;  // status panels 0..3
    };

    QPoint pp1;           // where the current gesture started
    QPoint pp2;           // latest mouse position
    QPoint startCell;      // start cell of the gesture
    QPoint endCell;      // cell under the mouse / end cell
    QPoint dragEndCell;  // end cell while an area is dragged
    std::array<GestureSlot, 2> slotState{};  // left, middle
    QPoint moduleSize;                                     // module size: X columns, Y rows
    std::vector<Sprite> modulePreview;         // module preview
    bool controllerTreeStale = false;
    // The module dialog's independent-port switch, read at each module click.
    bool ownPort = false;

    Outcome press(Button b, QPoint pos);
    Outcome move(QPoint pos);
    Outcome release(Button b, QPoint pos);
    // A delta below 1 zooms out, any other in, about pp2.
    Outcome wheel(int delta);

    // Zoom about pp2; false when the spacing is at its limit.
    bool zoomIn();
    bool zoomOut();
    // Spacing and position that show the whole grid centred in the panel
    // (panelWidth x panelHeight): a whole spacing up to 128, or 1/2, 1/4, ... for
    // a grid larger than the panel, so zooming in comes back to whole
    // spacings. False when there is no grid.
    bool fit();
    // Whether the whole grid lies inside the panel at the current spacing and position.
    bool gridInside() const;
    // Pan by pp2 - pp1.
    void moveModulePreview();
    // Module preview at pp2.
    void moveModulePlacement();
    // Module dialog confirmed: size and preview.
    void prepareModule(QPoint size);
    // True when a block of moduleSize at cell c (0-based) leaves the grid or covers a wired cell.
    bool moduleBlocked(QPoint c, QPoint size) const;

    // Area wiring of mode 1..4 between startCell and endCell.
    void wireAreaDragged(int mode);
    // Module tool click: one block at the cell before the boundary index of the mouse.
    bool placeModule();

    // Model side of a right click: tool and slots reset, selection cleared,
    // rubber band and preview gone.
    void cancel();
    // Both slots and their mirrors to rest.
    void resetSlots();

    bool panning() const;

private:
    friend class CanvasTool;
    LayoutEngine& engine() const;
    // The selection operations keep their own copies of the gesture fields.
    void toEditor();
    void fromEditor();
    // Area boundary index and nearest cell under a position.
    QPoint boundary(QPoint pos) const;
    QPoint nearest(QPoint pos) const;

    LayoutData& m_project;
    std::unique_ptr<CanvasToolSet> m_tools;
};
