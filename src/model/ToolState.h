#pragma once
// Canvas tool state: the tool mode, module pattern and corner, and the two
// gesture slots (left and middle button) that let a tool span two clicks.
#include "model/records.h"
#include <vector>

class ToolState {
public:
    ToolState();

    ToolMode m_mode = ToolNone;
    int32_t layerMode = 0;
    int32_t m_modulePortDirection = 0;
    GestureSlot slotState;
    std::vector<GestureSlot> gestureSlots;

    void setMode(ToolMode mode) { m_mode = mode; }
    ToolMode currentMode() const { return m_mode; }
    void setGestureSlot(const GestureSlot& m);
    GestureSlot gestureSlot(int slot) const;  // slot 1 or 2; anything else throws
    void setStackedLayerMode(int n) { layerMode = n; }
    int stackedLayerMode() const { return layerMode; }
    void setModulePortDirection(int n) { m_modulePortDirection = n; }
    int modulePortDirection() const { return m_modulePortDirection; }
};
