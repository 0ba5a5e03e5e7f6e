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
#include <optional>
#include <vector>

struct LayoutData;
class Tp_back_dot;

class CanvasGestures {
public:
    explicit CanvasGestures(LayoutData& project);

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
    QPoint m_info_s;      // start cell of the gesture
    QPoint m_info_e;      // cell under the mouse / end cell
    QPoint m_info_e_mov;  // end cell while an area is dragged
    std::array<mouse_state_class, 2> mouse_state{};  // left, middle
    QPoint mk_hw;                                     // module size: X columns, Y rows
    std::vector<z_back_array_class> gl_MKdot;         // module preview
    bool tree_chang_bool = false;
    // The module dialog's independent-port switch, read at each module click.
    bool ownPort = false;

    Outcome press(Button b, QPoint pos);
    Outcome move(QPoint pos);
    Outcome release(Button b, QPoint pos);
    // A delta below 1 zooms out, any other in, about pp2.
    Outcome wheel(int delta);

    // Zoom about pp2; false when the spacing is at its limit.
    bool fangda();
    bool suoxiao();
    // Spacing and position that show the whole grid centred in the panel
    // (w_width x w_height): a whole spacing up to 128, or 1/2, 1/4, ... for
    // a grid larger than the panel, so zooming in comes back to whole
    // spacings. False when there is no grid.
    bool fit();
    // Whether the whole grid lies inside the panel at the current spacing and position.
    bool gridInside() const;
    // Pan by pp2 - pp1.
    void move_mk();
    // Module preview at pp2.
    void move_addmk();
    // Module dialog confirmed: size and preview.
    void prepareModule(QPoint size);
    // True when a block of mk_hw at cell c (0-based) leaves the grid or covers a wired cell.
    bool has_cir_bool(QPoint c, QPoint size) const;

    // Area wiring of mode 1..4 between m_info_s and m_info_e.
    void set_auto_m(int mode);
    // Module tool click: one block at the cell before the boundary index of the mouse.
    bool placeModule();

    // Model side of a right click: tool and slots reset, selection cleared,
    // rubber band and preview gone.
    void cancel();
    // Both slots and their mirrors to rest.
    void resetSlots();

    bool panning() const;

private:
    Tp_back_dot& engine() const;
    // The selection operations keep their own copies of the gesture fields.
    void toEditor();
    void fromEditor();
    bool paintPoint();
    QPoint boundary(QPoint pos) const;
    QPoint nearest(QPoint pos) const;

    LayoutData& m_project;
    QPoint m_lastPainted{-1, -1};
};
