/*
 * Draws sprites, lines and bitmap text in an OpenGL 2.1 compatibility context owned by the widget.
 * Lists come in two kinds. Kept lists (sDot, sLine, sRubberBand) live in memory, can be set
 * without a context, and reach the GPU in flushSlot() at their next draw. Per-paint lists go
 * straight to a buffer, need the current context, and are released at the end of paint_now(). Both
 * kinds are drawn by drawSlot(), and methods that touch OpenGL do nothing until initializeGL() has
 * succeeded and the context is current.
 */
#include "render/GlCanvas.h"
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QSurfaceFormat>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// drawSlot() relies on this layout: three position floats in the first 12 bytes, then four colour
// floats in the other 16.
constexpr int kRenderRecord = int(sizeof(Sprite));  // 28
constexpr int kPoint = int(sizeof(Point3));                   // 12
constexpr GLenum kVertexShader = 0x8B31;
constexpr GLenum kFragmentShader = 0x8B30;
} // namespace

GlCanvas::GlCanvas(QWidget* parent) : QOpenGLWidget(parent)
{
    // Fixed-function matrices, display lists and raster-position bitmaps need
    // a compatibility context.
    QSurfaceFormat fmt = QSurfaceFormat::defaultFormat();
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(2, 1);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setDepthBufferSize(16);
    setFormat(fmt);
    // These must equal the element sizes the upload methods pass to keepCreate(), because
    // keepUpdate() computes its byte count from them and copies into the storage keepCreate()
    // sized.
    m_kept[sDot].elementSize = kRenderRecord;
    m_kept[sLine].elementSize = kPoint;
    m_kept[sRubberBand].elementSize = kPoint;
}

// Releases the GL objects while this class is still whole. Disconnecting afterwards keeps the base
// class, which destroys the context later, from running the handler on members that are already
// gone.
GlCanvas::~GlCanvas()
{
    if (m_ready) {
        makeCurrent();
        free();
        doneCurrent();
    }
    disconnect(m_contextGone);
}

// The guard for GL work: true only between a successful initializeGL() and free(), with this
// widget's context bound. Without it, f could be null or the calls could land in another context.
bool GlCanvas::current() const
{
    return m_ready && QOpenGLContext::currentContext() == context();
}

void GlCanvas::initializeGL()
{
    // Qt calls initializeGL() again for each new context, so the connection to the previous one is
    // dropped first.
    disconnect(m_contextGone);
    // Moving the widget to another window can destroy its context while the widget lives on. The
    // names must be deleted while that context can still be made current.
    m_contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_ready)
            return;
        makeCurrent();
        free();
        doneCurrent();
    });

    f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context());
    if (!f || !f->initializeOpenGLFunctions()) {
        qWarning("canvas view: no OpenGL 2.1 compatibility context (got %d.%d); nothing will be drawn",
                 context()->format().majorVersion(), context()->format().minorVersion());
        // m_ready stays false as well, so the guarded methods return early and the widget merely
        // shows nothing.
        f = nullptr;
        return;
    }
    const auto ver = context()->format().version();
    if (ver >= qMakePair(3, 0) || context()->hasExtension("GL_ARB_vertex_array_object")) {
        m_genVertexArrays = reinterpret_cast<void (*)(int, unsigned*)>(context()->getProcAddress("glGenVertexArrays"));
        m_bindVertexArray = reinterpret_cast<void (*)(unsigned)>(context()->getProcAddress("glBindVertexArray"));
        m_deleteVertexArrays =
            reinterpret_cast<void (*)(int, const unsigned*)>(context()->getProcAddress("glDeleteVertexArrays"));
        // All three or none: genVertexArray() tests only its own pointer, and deleteVertexArray()
        // trusts that a non-zero name implies a delete function. Without them names stay 0 and
        // binding does nothing.
        if (!m_genVertexArrays || !m_bindVertexArray || !m_deleteVertexArrays)
            m_genVertexArrays = nullptr, m_bindVertexArray = nullptr, m_deleteVertexArrays = nullptr;
    }
    // Set before the calls below, because setView() and createFont() check current() and would
    // otherwise return at once.
    m_ready = true;

    f->glClearColor(0, 0, 0, 0);
    setView(width(), height());
    // Round points in the shader need point-sprite coordinates.
    f->glEnable(GL_POINT_SPRITE);

    vertexShader = std::make_unique<GlslShader>(QStringLiteral("vert.ocx"), kVertexShader);
    fragmentShader = std::make_unique<GlslShader>(QStringLiteral("frag.ocx"), kFragmentShader);
    shaderProgram = std::make_unique<GlslProgram>();
    shaderProgram->Attach(vertexShader.get());
    shaderProgram->Attach(fragmentShader.get());
    // OpenGL applies attribute locations bound by name at the next link, so these calls come
    // before Link().
    shaderProgram->AttribLocation(QStringLiteral("vPosition"), 0);
    shaderProgram->AttribLocation(QStringLiteral("mcolor"), 1);
    shaderProgram->AttribLocation(QStringLiteral("vPtex"), 2);
    shaderProgram->Link();
    shaderProgram->Enable();

    createFont();

    // Lists handed over before the context existed (or before it was
    // recreated) go up at their next draw.
    for (int s : {int(sDot), int(sLine), int(sRubberBand)})
        if (m_count[size_t(s)] > 0)
            m_kept[size_t(s)].recreate = true;
}

// Only records the size. The viewport and projection are set by setView() at the start of every
// paint_now().
void GlCanvas::resizeGL(int w, int h)
{
    m_viewW = w;
    m_viewH = h;
}

void GlCanvas::paintGL()
{
    paint_now();
}

void GlCanvas::free()
{
    if (!current())
        return;
    deleteFont();
    for (int s = 0; s < kSlots; ++s) {
        deleteBuffer(vertexBuffers[size_t(s)]);
        deleteBuffer(pointBuffers[size_t(s)]);
        deleteVertexArray(vertexArrays[size_t(s)]);
    }
    // Only the per-paint counts are cleared. Kept lists retain their count and bytes, from which
    // initializeGL() marks them for upload into a new context.
    for (int s : {int(sWiredPoints), int(sModulePreview), int(sWiringLine)})
        m_count[size_t(s)] = 0;
    // The program goes first, since Attach() was handed raw pointers to the two shaders.
    shaderProgram.reset();
    vertexShader.reset();
    fragmentShader.reset();
    // Cleared last: current() must hold while the names above are being deleted.
    m_ready = false;
    f = nullptr;
}

// ---- buffers and vertex arrays ------------------------------------------

unsigned GlCanvas::genBuffer()
{
    GLuint n = 0;
    f->glGenBuffers(1, &n);
    if (n)
        ++m_liveBuffers;
    return n;
}

// Takes the name by reference and zeroes it, so a second call does nothing and m_liveBuffers
// matches the names still held.
void GlCanvas::deleteBuffer(unsigned& name)
{
    if (!name)
        return;
    f->glDeleteBuffers(1, &name);
    --m_liveBuffers;
    name = 0;
}

unsigned GlCanvas::genVertexArray()
{
    if (!m_genVertexArrays)
        return 0;
    unsigned n = 0;
    m_genVertexArrays(1, &n);
    if (n)
        ++m_liveVertexArrays;
    return n;
}

void GlCanvas::deleteVertexArray(unsigned& name)
{
    if (!name)
        return;
    m_deleteVertexArrays(1, &name);
    --m_liveVertexArrays;
    name = 0;
}

void GlCanvas::bindVertexArray(unsigned name)
{
    if (m_bindVertexArray)
        m_bindVertexArray(name);
}

// ---- lists kept between paints ------------------------------------------

void GlCanvas::keepCreate(int slot, const void* data, int count, size_t elementSize)
{
    // Makes no GL call, so a list can be handed over before the context exists. The bytes are
    // copied, and the caller may drop its data on return.
    Kept& k = m_kept[size_t(slot)];
    count = std::max(count, 0);
    const char* p = static_cast<const char*>(data);
    // A null pointer or a count of zero or less empties the list, and the next flush then deletes
    // its buffer.
    if (count > 0 && p)
        k.bytes.assign(p, p + size_t(count) * elementSize);
    else
        k.bytes.clear(), count = 0;
    m_count[size_t(slot)] = count;
    k.recreate = true;
    // The pending recreation sends the whole copy, so earlier partial changes no longer matter.
    k.dirtyBytes = 0;
}

// Overwrites the start of a kept list and leaves its length and its tail as they were. Updating 4
// sprites of a list of 10 rewrites 4 * 28 = 112 bytes; growing a list takes an upload instead.
void GlCanvas::keepUpdate(int slot, const void* data, int count)
{
    Kept& k = m_kept[size_t(slot)];
    // Never past what the buffer was made for.
    const int n = std::min(count, m_count[size_t(slot)]);
    if (n <= 0 || !data)
        return;
    const size_t bytes = size_t(n) * k.elementSize;
    std::memcpy(k.bytes.data(), data, bytes);
    // Remembers the longest changed prefix since the last flush: updates of 112 and then 56 bytes
    // leave 112. While a recreation is pending there is nothing to track.
    if (!k.recreate)
        k.dirtyBytes = std::max(k.dirtyBytes, bytes);
}

// Brings a kept slot's buffer in line with its memory copy. Callers must hold the current context.
// A new list replaces buffer and vertex array, while an update rewrites only the changed prefix of
// the existing buffer.
void GlCanvas::flushSlot(int slot)
{
    Kept& k = m_kept[size_t(slot)];
    if (k.recreate) {
        deleteVertexArray(vertexArrays[size_t(slot)]);
        deleteBuffer(vertexBuffers[size_t(slot)]);
        // An empty list leaves both names at 0, which drawSlot() takes as nothing to draw.
        if (!k.bytes.empty()) {
            vertexArrays[size_t(slot)] = genVertexArray();
            bindVertexArray(vertexArrays[size_t(slot)]);
            vertexBuffers[size_t(slot)] = genBuffer();
            f->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[size_t(slot)]);
            f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(k.bytes.size()), k.bytes.data(), GL_STATIC_DRAW);
            f->glBindBuffer(GL_ARRAY_BUFFER, 0);
            bindVertexArray(0);
        }
        k.recreate = false;
        k.dirtyBytes = 0;
    } else if (k.dirtyBytes && vertexBuffers[size_t(slot)]) {
        f->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[size_t(slot)]);
        if (void* p = f->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)) {
            std::memcpy(p, k.bytes.data(), k.dirtyBytes);
            f->glUnmapBuffer(GL_ARRAY_BUFFER);
        }
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        k.dirtyBytes = 0;
    }
}

// `high` is the last index, not a count: 0 means one point and -1 an empty list. The vector
// overloads rely on this, as an empty vector passes -1.
void GlCanvas::uploadSprites(const Sprite* points, int high)
{
    keepCreate(sDot, points, high + 1, kRenderRecord);
}

void GlCanvas::updateSprites(const Sprite* points, int high)
{
    keepUpdate(sDot, points, high + 1);
}

void GlCanvas::uploadFrameLoop(const Point3* points, int high)
{
    keepCreate(sLine, points, high + 1, kPoint);
}

void GlCanvas::updateFrameLoop(const Point3* points, int high)
{
    keepUpdate(sLine, points, high + 1);
}

void GlCanvas::uploadRubberBand(const Point3* points, int high)
{
    keepCreate(sRubberBand, points, high + 1, kPoint);
}

void GlCanvas::updateRubberBand(const Point3* points, int high)
{
    keepUpdate(sRubberBand, points, high + 1);
}

void GlCanvas::uploadSprites(const std::vector<Sprite>& p)
{
    uploadSprites(p.data(), int(p.size()) - 1);
}

void GlCanvas::updateSprites(const std::vector<Sprite>& p)
{
    updateSprites(p.data(), int(p.size()) - 1);
}

void GlCanvas::uploadFrameLoop(const std::vector<Point3>& p)
{
    uploadFrameLoop(p.data(), int(p.size()) - 1);
}

void GlCanvas::updateFrameLoop(const std::vector<Point3>& p)
{
    updateFrameLoop(p.data(), int(p.size()) - 1);
}

void GlCanvas::uploadRubberBand(const std::vector<Point3>& p)
{
    uploadRubberBand(p.data(), int(p.size()) - 1);
}

void GlCanvas::updateRubberBand(const std::vector<Point3>& p)
{
    updateRubberBand(p.data(), int(p.size()) - 1);
}

// ---- lists of one paint --------------------------------------------------

void GlCanvas::freshPerPaintSlot(int slot)
{
    if (!current())
        return;
    // The module preview keeps its buffer name in vertexBuffers, the other per-paint slots in
    // pointBuffers. Picking the wrong array would leave the old buffer undeleted.
    unsigned& buffer = slot == sModulePreview ? vertexBuffers[size_t(slot)] : pointBuffers[size_t(slot)];
    deleteVertexArray(vertexArrays[size_t(slot)]);
    deleteBuffer(buffer);
    m_count[size_t(slot)] = 0;
    vertexArrays[size_t(slot)] = genVertexArray();
    // The new vertex array stays bound after return; drawSlot() or releasePerPaintSlot() binds 0
    // again.
    bindVertexArray(vertexArrays[size_t(slot)]);
}

void GlCanvas::uploadPerPaint(int slot, unsigned& buffer, const Sprite* points, int high)
{
    if (!current())
        return;
    deleteBuffer(buffer);
    // Zeroed before the early return, so an empty list cannot leave the previous count behind for
    // a buffer that is gone.
    m_count[size_t(slot)] = 0;
    if (high < 0 || !points)
        return;
    buffer = genBuffer();
    f->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(high + 1) * kRenderRecord, points, GL_STREAM_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_count[size_t(slot)] = high + 1;
}

// May be called repeatedly, since deleted names are 0. paint_now() depends on that when it
// releases slots the handler has already released or never used.
void GlCanvas::releasePerPaintSlot(int slot, unsigned& buffer)
{
    if (!current())
        return;
    deleteVertexArray(vertexArrays[size_t(slot)]);
    deleteBuffer(buffer);
    m_count[size_t(slot)] = 0;
    bindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlCanvas::createPointArrays()
{
    freshPerPaintSlot(sWiredPoints);
}

void GlCanvas::uploadPoints(const Sprite* points, int high)
{
    uploadPerPaint(sWiredPoints, pointBuffers[sWiredPoints], points, high);
}

void GlCanvas::deletePointArrays()
{
    releasePerPaintSlot(sWiredPoints, pointBuffers[sWiredPoints]);
}

void GlCanvas::createModuleArrays()
{
    freshPerPaintSlot(sModulePreview);
}

void GlCanvas::uploadModulePreview(const Sprite* points, int high)
{
    uploadPerPaint(sModulePreview, vertexBuffers[sModulePreview], points, high);
}

void GlCanvas::deleteModuleArrays()
{
    releasePerPaintSlot(sModulePreview, vertexBuffers[sModulePreview]);
}

// Creates the slot and fills it in one call. drawWiringLine() releases it again, so each upload
// serves a single draw.
void GlCanvas::uploadWiringLine(const Sprite* points, int high)
{
    freshPerPaintSlot(sWiringLine);
    uploadPerPaint(sWiringLine, pointBuffers[sWiringLine], points, high);
}

// ---- frame ---------------------------------------------------------------

void GlCanvas::setView(int width, int height)
{
    m_viewW = width;
    m_viewH = height;
    if (!current())
        return;
    // The viewport is in device pixels and the projection in panel pixels: an 800 x 600 panel at
    // scale 1.5 gets a 1200 x 900 viewport, while coordinates still run to 800 and 600.
    const qreal dpr = devicePixelRatioF();
    f->glMatrixMode(GL_PROJECTION);
    f->glLoadIdentity();
    f->glViewport(0, 0, GLsizei(width * dpr), GLsizei(height * dpr));
    // y grows downwards, as the panel's client pixels do.
    f->glOrtho(0, width, height, 0, -1, 1);
    f->glMatrixMode(GL_MODELVIEW);
    f->glLoadIdentity();
}

void GlCanvas::clear()
{
    if (!current())
        return;
    // The colour has red in its lowest byte, then green, then blue: 0xFF8000 gives red 0, green
    // 128 and blue 255.
    f->glClearColor((backgroundColour & 0xFF) / 255.f, ((backgroundColour >> 8) & 0xFF) / 255.f, ((backgroundColour >> 16) & 0xFF) / 255.f, 1);
    f->glClearDepth(m_depth);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    f->glEnable(GL_DEPTH_TEST);
}

void GlCanvas::setClearColour(uint32_t color)
{
    backgroundColour = color;
    if (current())
        f->glClearColor((color & 0xFF) / 255.f, ((color >> 8) & 0xFF) / 255.f, ((color >> 16) & 0xFF) / 255.f, 1);
}

// The value is stored because clear() sets the clear depth anew from m_depth at every paint.
void GlCanvas::set_depth(double d)
{
    m_depth = d;
    if (current())
        f->glClearDepth(d);
}

void GlCanvas::swapbuffer()
{
    // The widget presents its framebuffer when the paint returns; outside a
    // paint, ask for one.
    if (!m_inPaint)
        update();
}

// ---- draws ---------------------------------------------------------------

void GlCanvas::drawSlot(int slot, unsigned buffer, int count, int mode, bool colours, float size,
                        unsigned primitive)
{
    if (!current())
        return;
    // Never read past the list the slot holds.
    count = std::min(count, m_count[size_t(slot)]);
    if (count <= 0 || !buffer)
        return;
    bindVertexArray(vertexArrays[size_t(slot)]);
    f->glEnable(GL_DEPTH_TEST);
    f->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    shaderProgram->SetI(QStringLiteral("black_color"), mode);
    vecLocation = shaderProgram->GetAttribLocation(QStringLiteral("vPosition"));
    // A location of -1 leaves the colour attribute unfed, which the line lists need as they hold
    // positions only.
    colorLocation = colours ? shaderProgram->GetAttribLocation(QStringLiteral("mcolor")) : -1;
    // Stride 0 means tightly packed, 12 bytes per Point3. With sprites the second point starts at
    // byte 28 and its colour at byte 40.
    const GLsizei stride = colours ? kRenderRecord : 0;
    if (vecLocation >= 0) {
        f->glEnableVertexAttribArray(GLuint(vecLocation));
        f->glVertexAttribPointer(GLuint(vecLocation), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    }
    if (colorLocation >= 0) {
        f->glEnableVertexAttribArray(GLuint(colorLocation));
        f->glVertexAttribPointer(GLuint(colorLocation), 4, GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void*>(sizeof(Point3)));
    }
    // Sizes are in panel pixels; the point is drawn in device pixels.
    f->glPointSize(std::max(1.0f, float(size * devicePixelRatioF())));
    f->glDrawArrays(primitive, 0, count);
    // Without vertex arrays this state is shared by all draws; a colour array left on would make a
    // following line draw read colours through stale pointers.
    if (vecLocation >= 0)
        f->glDisableVertexAttribArray(GLuint(vecLocation));
    if (colorLocation >= 0)
        f->glDisableVertexAttribArray(GLuint(colorLocation));
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    bindVertexArray(0);
}

void GlCanvas::drawCells(int count, int mode, float size)
{
    if (!current())
        return;
    // Must precede the drawSlot() call, whose argument reads the buffer name: a flush may have
    // replaced it.
    flushSlot(sDot);
    drawSlot(sDot, vertexBuffers[sDot], count, mode, true, size, GL_POINTS);
}

void GlCanvas::drawFrameLoop(int count)
{
    if (!current())
        return;
    flushSlot(sLine);
    // A strip does not join the last point to the first, so a closed outline has to repeat its
    // first point at the end.
    drawSlot(sLine, vertexBuffers[sLine], count, 2, false, 1, GL_LINE_STRIP);
}

void GlCanvas::drawRubberBand(int count)
{
    if (!current())
        return;
    flushSlot(sRubberBand);
    // The loop closes itself: four corners give four edges.
    drawSlot(sRubberBand, vertexBuffers[sRubberBand], count, 2, false, 1, GL_LINE_LOOP);
}

void GlCanvas::drawPoints(int count, float size)
{
    if (!current())
        return;
    // Blending and the sprite origin are set even when the list is empty, and both stay in force
    // for later draws.
    f->glEnable(GL_BLEND);
    f->glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    drawSlot(sWiredPoints, pointBuffers[sWiredPoints], count, 1, true, size, GL_POINTS);
}

void GlCanvas::drawModulePreview(int count, float size)
{
    drawSlot(sModulePreview, vertexBuffers[sModulePreview], count, 1, true, size, GL_POINTS);
}

void GlCanvas::drawWiringLine(int count, float size)
{
    // Vertices are taken in pairs, as gather_points() delivers them: 4 vertices make 2 separate
    // segments, and an odd last one is ignored.
    drawSlot(sWiringLine, pointBuffers[sWiringLine], count, 1, true, size, GL_LINES);
    releasePerPaintSlot(sWiringLine, pointBuffers[sWiringLine]);
}

// ---- labels --------------------------------------------------------------

QFont GlCanvas::labelFont()
{
    QFont font(QStringLiteral("Technic"));
    font.setPixelSize(16);
    font.setBold(true);
    // createFont() reduces each glyph to one bit per pixel, so smoothed edges would only be cut
    // off at its threshold.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Compiles one display list per byte value, numbered from `lists`, so that TextOut() can use the
// bytes of a string directly as list offsets. Each list draws its glyph and moves the raster
// position on by the glyph's advance.
void GlCanvas::createFont()
{
    if (!current())
        return;
    deleteFont();
    lists = f->glGenLists(256);
    if (!lists)
        return;
    // Glyph bitmaps are device pixels: as many more as the screen's scale.
    QFont font = labelFont();
    // At a scale of 1.5 the 16-pixel font is rendered at 24 pixels.
    font.setPixelSize(int(std::lround(font.pixelSize() * devicePixelRatioF())));
    const QFontMetrics fm(font);
    const int h = fm.height(), ascent = fm.ascent(), descent = fm.descent();
    // Saves the pixel-store settings changed below; the matching pop restores them for later
    // uploads. Alignment 1 is needed because the rows are packed to whole bytes without padding.
    f->glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f->glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    f->glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    std::vector<GLubyte> bits;
    for (int b = 0; b < 256; ++b) {
        const QChar ch = QChar(char16_t(b));  // the byte read as a one-byte character
        f->glNewList(lists + GLuint(b), GL_COMPILE);
        // Other byte values get an empty list: they draw nothing and do not advance, but the
        // numbering stays unbroken.
        if (ch.isPrint()) {
            const int advance = fm.horizontalAdvance(ch);
            const int w = std::max(advance, 1);
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(Qt::black);
            QPainter p(&img);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(0, ascent, QString(ch));
            p.end();
            // Bitmap rows run bottom to top, most significant bit first.
            const int rowBytes = (w + 7) / 8;
            // Rows are rounded up to whole bytes: a glyph 10 pixels wide takes 2 bytes per row.
            bits.assign(size_t(rowBytes) * size_t(h), 0);
            for (int y = 0; y < h; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                // Image row 0 is the top one and goes to the last bitmap row, h - 1.
                GLubyte* row = bits.data() + size_t(h - 1 - y) * size_t(rowBytes);
                // Pixel 10 of a row lands in byte 1 under the mask 0x80 >> 2 = 0x20.
                for (int x = 0; x < w; ++x)
                    if (qRed(line[x]) >= 128)
                        row[x / 8] |= GLubyte(0x80 >> (x % 8));
            }
            // The origin lies `descent` rows above the bitmap's bottom, which puts the baseline at
            // the raster position.
            f->glBitmap(w, h, 0, float(descent), float(advance), 0, bits.data());
        }
        f->glEndList();
    }
    f->glPopClientAttrib();
}

void GlCanvas::deleteFont()
{
    if (lists && current())
        f->glDeleteLists(lists, 256);
    lists = 0;
}

void GlCanvas::TextOut(const QString& text, float x, float y)
{
    if (!current() || !lists)
        return;
    // One byte per character; characters outside the code page become '?'.
    const QByteArray bytes = text.toLatin1();
    shaderProgram->SetI(QStringLiteral("black_color"), 3);
    // Only the list base is saved and restored. The depth test stays off after the text, and
    // drawSlot() turns it on again for itself.
    f->glPushAttrib(GL_LIST_BIT);
    f->glDisable(GL_DEPTH_TEST);
    f->glDisable(GL_TEXTURE_2D);
    // With a vertex shader the raster position runs through it, and it reads
    // the position from vPosition, which glRasterPos does not feed.
    const int at = shaderProgram->GetAttribLocation(QStringLiteral("vPosition"));
    if (at >= 0)
        f->glVertexAttrib3f(GLuint(at), x, y, 0);
    f->glRasterPos3f(x, y, 0);
    // The base is added to each byte: 'A', 65, calls list lists + 65.
    f->glListBase(lists);
    f->glCallLists(GLsizei(bytes.size()), GL_UNSIGNED_BYTE, bytes.constData());
    f->glPopAttrib();
}

// ---- painting ------------------------------------------------------------

void GlCanvas::setCanvasPaint(const CanvasPaint& paint)
{
    // Takes effect at the next paint and does not request one.
    m_paint = paint;
}

void GlCanvas::setPaintHandler(std::function<void(GlCanvas&)> handler)
{
    // A handler takes precedence over the page set by setCanvasPaint(); an empty function gives
    // the page its turn again.
    m_handler = std::move(handler);
}

void GlCanvas::paint_now()
{
    if (!current())
        return;
    // While this is set, swapbuffer() does not schedule a repaint.
    m_inPaint = true;
    setView(width(), height());
    clear();
    if (m_handler)
        m_handler(*this);
    else if (m_paint.project)
        switch (m_paint.page) {
        case CanvasPaint::Design: paint_design_page(m_paint); break;
        case CanvasPaint::Edit: paint_edit_page(m_paint); break;
        case CanvasPaint::Overview: paint_overview_page(m_paint); break;
        default: break;
        }
    // Lists of one paint never outlive it, whatever the handler did.
    releasePerPaintSlot(sWiredPoints, pointBuffers[sWiredPoints]);
    releasePerPaintSlot(sModulePreview, vertexBuffers[sModulePreview]);
    releasePerPaintSlot(sWiringLine, pointBuffers[sWiringLine]);
    swapbuffer();
    // Reset only after swapbuffer(). The other way round, every paint would request the next and
    // the widget would repaint without end.
    m_inPaint = false;
}
