#pragma once
// The open project: layout, playback copy, grid, frames, selection, chip and
// output settings. The main window owns one; tool windows act on it.
#include "model/TController_Class.h"
#include "model/TIC_Class.h"
#include "model/Tc_state.h"
#include "model/records.h"
#include <memory>

class Tp_back_dot;
class ViewSink;

class Project {
public:
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    ControllerList Tcontroller;        // the layout
    ControllerList Tcontroller_color;  // playback copy, rebuilt from the layout
    z_canvas_class p_canvas;
    std::unique_ptr<Tp_back_dot> z_pbackdot;
    Tc_state p_state;
    std::vector<tcolor_list_class> ZTcolor_list;
    int32_t ZTColor_n = 0;
    std::vector<Frame> ZTcolor_copy;   // frame clipboard
    std::vector<g_tclass> select_dot;  // the selection
    IcList Com_IC;
    ic_class P_ic;
    tcontrooler_type Tcontroller_t;
    out_class output;
    std::vector<z_back_array_class> bmp_dat;  // picture colours of a picture grid
    QString p_savepath;
    int32_t TotalFrames = 0;
    int32_t TotalFrames_d = 0;

    // The canvas view, when there is one. Not owned.
    ViewSink* view = nullptr;
    ViewSink& sink();

    // Empties everything and recreates one empty scene, a fresh engine and
    // input state (the model side of the editor reset).
    void reset();

    // Scenes.
    tcolor_list_class& currentScene() { return ZTcolor_list.at(size_t(ZTColor_n)); }
    int add_scene();              // returns the new current index
    void delete_current_scene();  // the first scene is emptied, never removed
    void choose_scene(int n);
    static QString scene_label(int index, const QString& lg);

    // Rebuilds the playback copy from the layout.
    void tcontroller_to_color();

    // Colour of a light point's cell in a frame (row-major, truncating lookup).
    static int frame_index(const z_back_Tcontroller& rec, int w);
    // Shows a frame: edit page paints the grid cells, overview page the
    // playback copy. whiteChannel shows w as grey.
    void show_frame_on_grid(const Frame& f, bool whiteChannel);
    void show_frame_on_playback(const Frame& f, bool whiteChannel);

    int64_t frame_size() const { return int64_t(p_canvas.h) * p_canvas.w; }
};
