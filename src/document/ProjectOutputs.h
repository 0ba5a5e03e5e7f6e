#pragma once
// The effect generators and the SD writers over the open project: what of
// the project they read and write, in one place.
#include "document/Project.h"
#include "effects/ColourEffects.h"
#include "model/OutputTarget.h"
#include "output/SdOutput.h"
#include "output/SdSpace.h"

// What no output may overwrite: the project's text file and every file in
// its "dat" folder, as they are on disk now.
OutputGuard output_guard(const Project& p);

// The current scene with the grid the generators need, and the channel
// being edited (0 RGB, 1 W).
effects::FrameTarget frame_target(Project& p, uint8_t channel = 0);

namespace effects {
// A generator run straight into the current scene, outside the history (the
// command line and tests; the windows go through Project's edit). channel:
// the one being edited (0 RGB, 1 W).
int lmove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel = 0);
int rmove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel = 0);
int umove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel = 0);
int dmove(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel = 0);
int wholeGridEffect(Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel = 0);
int run_generator(Generator g, Project& p, Frame& canvasFrame, const ColourList& colours, int B, uint8_t channel = 0);

// frameCountShown and lastFrameNumber as the timeline refresh leaves them (frame
// count of the current scene; last frame, 0 when none), for callers without a
// timeline.
void publish_frame_count(Project& p);
}  // namespace effects

namespace sdout {
// The project as the writers read it; the playback copy as it stands.
ExportSource export_source(const Project& p);
FileGeometry geometry_of(const Project& p);
QString output_folder(const Project& p, const QString& chosen, const QString& sdFolderName);
// Rebuilds the playback copy from the layout (the files must follow the
// layout as it is now, not as the overview last showed it), then writes,
// guarding the project's own files (output_guard) unless opts has a guard.
ExportResult out_bin(Project& p, const QString& folder, const ExportOptions& opts);
// The space check over the layout as it is now (the playback copy rebuilt).
SpaceCheck space_needed(Project& p, const QString& folder, const ExportOptions& opts, bool wholeFolder = false);
void check_space(Project& p, const QString& folder, const ExportOptions& opts, bool wholeFolder = false);
// Ports of the layout holding more points than the file has positions.
std::vector<PortOverflow> ports_beyond_positions(const Project& p);
}  // namespace sdout
