#pragma once
// What the core tells the canvas view when vertex lists change. The OpenGL
// view implements it; without a window (tests, the command-line program)
// nothing listens and every call is a no-op.
#include "model/records.h"
#include <vector>

class ViewSink {
public:
    virtual ~ViewSink() = default;
    // The grid's render list (one record per cell) was rebuilt or refreshed.
    virtual void creat_vabo_dot(const std::vector<z_back_array_class>&) {}
    virtual void updat_vabo_dot(const std::vector<z_back_array_class>&) {}
    // The frame loop (5 points).
    virtual void creat_vabo_line(const std::vector<m_Tpoint>&) {}
    virtual void updat_vabo_line(const std::vector<m_Tpoint>&) {}
    // The rubber band (5 points).
    virtual void creat_vabo_sectline(const std::vector<m_Tpoint>&) {}
    virtual void updat_vabo_selectline(const std::vector<m_Tpoint>&) {}
};
