/*
 * Holds the project's state handling: resetting it, keeping the scene list and its current index
 * in step, and colouring the grid and the playback copy from a frame. There is at least one scene
 * after a reset and after a removal, which lets other methods use the current scene without
 * checking for an empty list.
 */
#include "document/Project.h"
#include "model/Language.h"
#include "layout/LayoutChanges.h"
#include "layout/LayoutEngine.h"
#include "model/ViewSink.h"
#include "output/SdOutput.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>

Project::Project()
{
    // The output settings outlive a new project or a load (swap_documents
    // leaves them), so their default is the document's from its start.
    output.channelOrder = sdout::default_order();
    reset();
}

Project::~Project() = default;

void Project::reset()
{
    clearHistory();
    controllers.clear();
    playbackControllers.clear();
    scenes.clear();
    scenes.emplace_back();
    currentSceneIndex = 0;
    frameClipboard.clear();
    selection.clear();
    chipFamilies.clear();
    // Read before the engine is replaced; on the first call, from the constructor, there is no
    // engine yet and a default geometry is used.
    pictureColours.clear();
    // The fresh engine lays out with the geometry the old one used.
    const CanvasGeometry placed = engine ? engine->layoutGeometry : CanvasGeometry{};
    engine = std::make_unique<LayoutEngine>(*this);
    engine->setLayoutGeometry(placed);
    frameCountShown = 0;
    lastFrameNumber = 0;
    grid.deepestLayer = 0;
}

int Project::appendScene()
{
    currentSceneIndex = int(scenes.size());
    scenes.emplace_back();
    return currentSceneIndex;
}

// The first scene is emptied rather than erased, so the list never runs out. The last scene then
// becomes current, whichever was removed: with three scenes, removing index 1 leaves two and
// selects index 1, while clearing index 0 selects index 2.
void Project::removeCurrentScene()
{
    if (currentSceneIndex <= 0)
        scenes.at(0).frames.clear();
    else if (size_t(currentSceneIndex) < scenes.size())
        scenes.erase(scenes.begin() + currentSceneIndex);
    currentSceneIndex = int(scenes.size()) - 1;
    scenes[size_t(currentSceneIndex)].frames.shrink_to_fit();
    frameCountShown = int(currentScene().frames.size());
}

void Project::setCurrentScene(int n)
{
    // A bad index must not leave the project without a current scene.
    if (n < 0 || size_t(n) >= scenes.size())
        throw std::out_of_range("no such scene");
    currentSceneIndex = n;
    frameCountShown = int(currentScene().frames.size());
    // Becomes -1 for a scene without frames.
    lastFrameNumber = frameCountShown - 1;
}

QString Project::sceneLabel(int index, const QString& languageCode)
{
    return lang::pick(languageCode, QStringLiteral("花样[%1]"), QStringLiteral("Extract[%1]")).arg(index + 1);
}

void Project::rebuildPlaybackCopy()
{
    makePlaybackCopy(controllers, controllerType, playbackControllers);
}

// Row by row from the top left: at width 32, position (3, 2) gives 32 × 2 + 3 = 67.
int Project::cellIndexOf(const CellRecord& rec, int w)
{
    return int(std::trunc(double(w) * double(rec.cellPos.y) + double(rec.cellPos.x)));
}

static GlColour shown(const Colour& c, bool white)
{
    if (white)
        return {c.w / 255.f, c.w / 255.f, c.w / 255.f, 0.5f};
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, 0.5f};
}

void Project::showFrameOnGrid(const Frame& f, bool whiteChannel)
{
    auto& cells = engine->gridCells;
    // A frame shorter than the grid leaves the remaining cells with their old colours, and a
    // longer one is cut off.
    const size_t n = std::min(f.size(), cells.sprites.size());
    for (size_t k = 0; k < n; ++k) {
        const GlColour c = shown(f[k], whiteChannel);
        cells.sprites[k].color = c;
        cells.records[k].colour = c;
    }
}

void Project::showFrameOnPlayback(const Frame& f, bool whiteChannel)
{
    const int w = grid.columns;
    for (auto& c : playbackControllers)
        for (auto& port : c->ports)
            for (size_t k = 0; k < port.sprites.size(); ++k) {
                // Sprites here follow the port's points, not the grid's order, so each one finds
                // its colour through its cell position. A point outside the frame keeps its
                // colour.
                const int idx = cellIndexOf(port.points[k], w);
                if (idx >= 0 && size_t(idx) < f.size())
                    port.sprites[k].color = shown(f[size_t(idx)], whiteChannel);
            }
}
