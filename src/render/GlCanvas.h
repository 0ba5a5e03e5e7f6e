#pragma once
// The canvas view: an OpenGL widget (compatibility context) that draws the
// grid, the wired points, the wiring lines, the module preview, the frame
// loop, the rubber band and the point labels.
//
// The list uploads (creat_vabo_* / updat_vabo_*) can be called at any time;
// they are kept and sent to OpenGL when the slot is next drawn. The draw
// operations need the view's context current: call them from a paint handler
// (setPaintHandler) or let the view paint a page (setCanvasPaint). A paint is
// setView, clear, the page's draws, swapbuffer.
#include "model/ViewSink.h"
#include "render/GlslShader.h"
#include "render/CanvasLists.h"
#include <QOpenGLWidget>
#include <array>
#include <functional>
#include <memory>

class QOpenGLFunctions_2_1;
class Project;

// What the view paints on its own (see GlCanvas::setCanvasPaint).
struct CanvasPaint {
    enum Page { Design = 0, Edit = 1, Overview = 2 };
    int page = Design;
    const Project* project = nullptr;                          // controllers, grid, canvas geometry
    const std::vector<Sprite>* modulePreview = nullptr;  // module preview
    bool playerRunning = false;   // player: the overview shows the playback copy
    bool areaTimerRunning = false;  // area timer: the edit page skips its second pass
};

class GlCanvas : public QOpenGLWidget, public ViewSink {
    Q_OBJECT
public:
    static constexpr int kSlots = 9;
    enum Slot { sDot = 0, sLine = 1, sWiredPoints = 2, sRubberBand = 3, sModulePreview = 4, sWiringLine = 7 };

    explicit GlCanvas(QWidget* parent = nullptr);
    ~GlCanvas() override;

    // Lists kept between paints (slots 0, 1, 3). An update writes in place
    // and never beyond what the last creat_ held.
    void uploadSprites(const std::vector<Sprite>& points) override;
    void updateSprites(const std::vector<Sprite>& points) override;
    void uploadFrameLoop(const std::vector<Point3>& points) override;
    void updateFrameLoop(const std::vector<Point3>& points) override;
    void uploadRubberBand(const std::vector<Point3>& points) override;
    void updateRubberBand(const std::vector<Point3>& points) override;
    void uploadSprites(const Sprite* points, int high);
    void updateSprites(const Sprite* points, int high);
    void uploadFrameLoop(const Point3* points, int high);
    void updateFrameLoop(const Point3* points, int high);
    void uploadRubberBand(const Point3* points, int high);
    void updateRubberBand(const Point3* points, int high);
    // Element counts of the kept lists.
    int slotCount(int slot) const { return m_count[size_t(slot)]; }

    // Frame. setView, setClearColour and set_depth are remembered and also apply
    // to later paints.
    void setView(int width, int height);
    void clear();
    void setClearColour(uint32_t color);  // red in the low byte, then green, then blue
    void set_depth(double d);
    void swapbuffer();
    uint32_t backgroundColour = 0;

    // Lists built and released within one paint (slots 2, 4, 7).
    void createPointArrays();
    void uploadPoints(const Sprite* points, int high);
    void deletePointArrays();
    void createModuleArrays();
    void uploadModulePreview(const Sprite* points, int high);
    void deleteModuleArrays();
    void uploadWiringLine(const Sprite* points, int high);

    void drawCells(int count, int mode, float size);
    void drawFrameLoop(int count);
    void drawRubberBand(int count);
    void drawPoints(int count, float size);
    void drawModulePreview(int count, float size);
    void drawWiringLine(int count, float size);

    // Labels: 256 glyph bitmaps (one per byte of the one-byte code page).
    void createFont();
    void deleteFont();
    void TextOut(const QString& text, float x, float y);
    static QFont labelFont();
    unsigned lists = 0;

    // What paintGL draws: a page from a project, or a handler's own sequence
    // of draw operations (the handler wins when both are set). Ask for a new
    // paint with update().
    void setCanvasPaint(const CanvasPaint& paint);
    const CanvasPaint& canvasPaint() const { return m_paint; }
    void setPaintHandler(std::function<void(GlCanvas&)> handler);
    // One whole paint with the context already current (what paintGL runs).
    void paint_now();
    // The page draws of one paint (called by paint_now between clear and swap).
    void paint_design_page(const CanvasPaint& p);
    void paint_edit_page(const CanvasPaint& p);
    void paint_overview_page(const CanvasPaint& p);

    // Diagnosis: whether the shader program linked, and how many buffers and
    // vertex arrays this view currently holds in OpenGL.
    bool programLinked() const { return shaderProgram && shaderProgram->linked(); }
    int liveBuffers() const { return m_liveBuffers; }
    int liveVertexArrays() const { return m_liveVertexArrays; }
    bool hasContext() const { return m_ready; }

    // Releases every OpenGL object this view holds (called on shutdown and
    // when the widget loses its context).
    void free();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    struct Kept {
        std::vector<char> bytes;  // last creat_ contents with later updates
        size_t elementSize = 0;
        bool recreate = false;
        size_t dirtyBytes = 0;  // prefix to rewrite in place
    };
    bool current() const;
    void keepCreate(int slot, const void* data, int count, size_t elementSize);
    void keepUpdate(int slot, const void* data, int count);
    void flushSlot(int slot);
    unsigned genBuffer();
    void deleteBuffer(unsigned& name);
    unsigned genVertexArray();
    void deleteVertexArray(unsigned& name);
    void bindVertexArray(unsigned name);
    void freshPerPaintSlot(int slot);
    void uploadPerPaint(int slot, unsigned& buffer, const Sprite* points, int high);
    void releasePerPaintSlot(int slot, unsigned& buffer);
    void drawSlot(int slot, unsigned buffer, int count, int mode, bool colours, float size, unsigned primitive);

    QOpenGLFunctions_2_1* f = nullptr;
    void (*m_genVertexArrays)(int, unsigned*) = nullptr;
    void (*m_bindVertexArray)(unsigned) = nullptr;
    void (*m_deleteVertexArrays)(int, const unsigned*) = nullptr;

    std::array<unsigned, kSlots> vertexArrays{};
    std::array<unsigned, kSlots> vertexBuffers{};
    std::array<unsigned, kSlots> pointBuffers{};
    std::array<int, kSlots> m_count{};
    std::array<Kept, kSlots> m_kept{};
    int vecLocation = -1;
    int colorLocation = -1;

    std::unique_ptr<GlslShader> vertexShader;
    std::unique_ptr<GlslShader> fragmentShader;
    std::unique_ptr<GlslProgram> shaderProgram;

    int m_viewW = 0, m_viewH = 0;
    double m_depth = 1.0;
    bool m_ready = false;
    int m_liveBuffers = 0;
    int m_liveVertexArrays = 0;

    bool m_inPaint = false;
    QMetaObject::Connection m_contextGone;

    CanvasPaint m_paint;
    std::function<void(GlCanvas&)> m_handler;
    // Scratch lists of a paint, kept for their capacity.
    std::vector<Sprite> cellSprites, lineSprites;
    std::vector<PointLabel> m_labels;
};
