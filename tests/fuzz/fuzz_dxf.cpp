// libFuzzer entry: any bytes through the DXF reader and, for drawings small
// enough, the layout built from them. Only typed errors may come out.
#include "geometry/DXF_Class.h"
#include "geometry/Import.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "model/errors.h"
#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DXF_Class d;
    d.skipOtherTexts = size % 2 == 1;
    try {
        d.read(bytes, QStringLiteral("fuzz.dxf"));
        d.normalise();
        d.parse_labels();
        d.txt_add_lin();
        if (int64_t(d.rows()) * d.cols() > 100000)
            return 0;
        Project p;
        z_canvas_class c;
        c.h = d.rows();
        c.w = d.cols();
        new_blank_project(p, import_type(3, QString(), 0, 1 + int64_t(size % 700), QString()), ic_class{}, QString(), c);
        d.dxf_jiexi(p);
    } catch (const TavrinoError&) {
    }
    return 0;
}
