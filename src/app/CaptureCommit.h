#pragma once
// Frames a capture collected, put into a scene as one undoable edit.
#include "model/records.h"
#include <QString>
#include <vector>

class Project;

// Inserts `frames` into scene `scene` at `position` (clamped to the scene's
// frame count; a scene that is gone means the current one) as one edit named
// `name`. Returns the index after the last inserted frame.
int commit_captured_frames(Project& p, int scene, int position, std::vector<Frame> frames, const QString& name);
