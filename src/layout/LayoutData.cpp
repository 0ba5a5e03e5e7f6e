#include "layout/LayoutData.h"
#include "layout/Tp_back_dot.h"

LayoutData::LayoutData() = default;
LayoutData::~LayoutData() = default;

ViewSink& LayoutData::sink()
{
    static ViewSink none;
    return view ? *view : none;
}
