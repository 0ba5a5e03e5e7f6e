// New-project rules and the blank and picture project start.
#include "layout/Tp_back_dot.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "model/ViewSink.h"
#include "model/errors.h"
#include <gtest/gtest.h>

namespace {

NewProjectRequest request(const char* model, int64_t v, int lamp, int rows = 32, int cols = 32)
{
    NewProjectRequest r;
    r.t_num = model_index(QLatin1String(model));
    r.pointsPerPort = v;
    r.RGB_Class = lamp;
    r.rows = rows;
    r.cols = cols;
    r.chip.com_name = QStringLiteral("WS2811");
    return r;
}

TEST(NewProjectRules, ModelTableAndLampFactor)
{
    struct Case {
        const char* model;
        int64_t v;
        int lamp;
        int64_t ports, nmax;
    } cases[] = {
        {"QX-B", 600, 0, 1, 1024},  {"QX-B", 512, 0, 1, 512},   {"QX-B", 1025, 0, 1, 2048},
        {"QX-D", 2000, 0, 4, 1024}, {"QX-D", 2000, 2, 4, 3072}, {"QX-W", 100, 1, 1, 127},
        {"QX-W", 171, 0, 1, 512},   {"QX-W", 5000, 0, 1, 2048}, {"QX-C", 700, 1, 2, 768},
        {"QX-E", 300, 0, 8, 512},   {"QX-E", 513, 2, 8, 3072},  {"QX-A", 20, 2, 1, 1536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " v=" << c.v << " lamp=" << c.lamp);
        tcontrooler_type t;
        t.d_point = 5;
        ASSERT_FALSE(check_new_project(request(c.model, c.v, c.lamp, 8, 8), &t));
        EXPECT_EQ(t.port_n, c.ports);
        EXPECT_EQ(t.port_nmax, c.nmax);
        EXPECT_EQ(t.port_nmax_t, c.v);
        EXPECT_EQ(t.t_name, QLatin1String(c.model));
        EXPECT_EQ(t.t_num, model_index(QLatin1String(c.model)));
        EXPECT_EQ(t.RGB_Class, c.lamp);
        EXPECT_EQ(t.d_point, 0);
    }
}

TEST(NewProjectRules, QxASizeLimit)
{
    struct Case {
        int rows, cols, lamp;
        bool accepted;
        const char* message;
    } cases[] = {
        {32, 32, 0, false, "单机最大点数<512"}, {16, 32, 0, true, ""}, {32, 32, 2, true, ""},
        {20, 20, 1, false, "单机最大点数<384"}, {16, 24, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " lamp " << c.lamp);
        NewProjectRequest r = request("QX-A", 512, c.lamp, c.rows, c.cols);
        r.lg = QStringLiteral("en");
        const auto no = check_new_project(r);
        EXPECT_EQ(!no, c.accepted);
        if (no) {
            EXPECT_EQ(no->message, QString::fromUtf8(c.message));
            EXPECT_EQ(no->caption, QStringLiteral("提示"));
        }
    }
}

TEST(NewProjectRules, RefusalsInBothLanguages)
{
    struct Case {
        const char* name;
        void (*change)(NewProjectRequest&);
        const char* cn;
        const char* en;
    } cases[] = {
        {"no chip", [](NewProjectRequest& r) { r.chip.com_name.clear(); }, "选择IC型号", "First select IC TYPE"},
        {"no rows", [](NewProjectRequest& r) { r.rows = 0; }, "画布", "The canvas needs"},
        {"huge grid", [](NewProjectRequest& r) { r.rows = r.cols = 65535; }, "画布", "The canvas needs"},
        {"zero points per port", [](NewProjectRequest& r) { r.pointsPerPort = 0; }, "端口最大点数",
         "Max points per port"},
        {"too many points per port", [](NewProjectRequest& r) { r.pointsPerPort = 70000; }, "端口最大点数",
         "Max points per port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* lg : {"cn", "en"}) {
            NewProjectRequest r = request("QX-B", 512, 0);
            r.lg = QLatin1String(lg);
            c.change(r);
            const auto no = check_new_project(r);
            ASSERT_TRUE(no);
            const bool cn = QByteArray(lg) == "cn";
            EXPECT_TRUE(no->message.startsWith(QString::fromUtf8(cn ? c.cn : c.en))) << no->message.toStdString();
            EXPECT_EQ(no->caption, cn ? QStringLiteral("提示") : QStringLiteral("warn"));
        }
    }
}

TEST(NewProjectRules, LampTypeChangeAdjustsTheTypedCount)
{
    // RGBW, then W, then RGB, each applied to what the field shows.
    int64_t v = 512;
    v = points_after_lamp_change(v, 1);
    EXPECT_EQ(v, 384);
    v = points_after_lamp_change(v, 2);
    EXPECT_EQ(v, 1152);
    v = points_after_lamp_change(v, 0);
    EXPECT_EQ(v, 1152);
    // Three quarters round half to even.
    EXPECT_EQ(points_after_lamp_change(2, 1), 2);   // 1.5
    EXPECT_EQ(points_after_lamp_change(6, 1), 4);   // 4.5
    EXPECT_EQ(points_after_lamp_change(10, 1), 8);  // 7.5
    EXPECT_EQ(dmx512ChipName(), QStringLiteral("DMX512标准"));
    EXPECT_EQ(kDmx512PointsPerPort, 512);
}

TEST(NewProjectRules, Centring)
{
    z_canvas_class c;
    c.w_width = 800;
    c.w_height = 600;
    c.jiange = 10;
    c.w = 64;
    c.h = 10;
    set_juzhong(c);
    EXPECT_EQ(c.left_top.x, 80);
    EXPECT_EQ(c.left_top.y, 250);
    c.w = 100;
    c.h = 60;
    set_juzhong(c);
    EXPECT_EQ(c.left_top.x, 20);
    EXPECT_EQ(c.left_top.y, 20);
}

struct RecordingSink : ViewSink {
    size_t dots = 0, lines = 0;
    void creat_vabo_dot(const std::vector<z_back_array_class>& d) override { dots = d.size(); }
    void creat_vabo_line(const std::vector<m_Tpoint>& l) override { lines = l.size(); }
};

TEST(NewProject, BuildsABlankGridWithOneController)
{
    Project p;
    RecordingSink sink;
    p.view = &sink;
    // Leftovers of a previous project.
    p.currentScene().ZTcolor.push_back(Frame(4));
    p.add_scene();
    p.bmp_dat.resize(4);
    p.Tcontroller_t.d_point = 3;
    p.Tcontroller.push_back(std::make_unique<TController_Class>(1, 512, 512, QStringLiteral("old")));
    p.Tcontroller.push_back(std::make_unique<TController_Class>(1, 512, 512, QStringLiteral("old")));

    NewProjectRequest r = request("QX-C", 600, 0, 32, 32);
    r.t_name = QStringLiteral("QX-C pro");
    r.path = QStringLiteral("/home/u/0.mvx");
    r.notes = QStringLiteral("lobby");
    z_canvas_class panel;
    panel.w_width = 800;
    panel.w_height = 600;
    panel.cir_size = 5;
    panel.jiange = 10;
    EXPECT_EQ(new_project(p, r, panel), QStringLiteral("[画布:32 X 32]"));

    EXPECT_EQ(p.p_grid.h, 32);
    EXPECT_EQ(p.tools().p_canvas.jiange, 16);
    EXPECT_EQ(p.tools().p_canvas.cir_size, 8);
    EXPECT_EQ(p.tools().p_canvas.left_top.x, 144);
    EXPECT_EQ(p.tools().p_canvas.left_top.y, 44);
    EXPECT_EQ(p.tools().p_canvas.can_w, 512);
    EXPECT_EQ(p.z_pbackdot->cellCount(), 1024u);
    z_back_Tcontroller cell;
    p.z_pbackdot->get_arrayback_dot_cs(2, 3, cell);
    EXPECT_EQ(cell.pix.x, 144 + 3 * 16);
    EXPECT_EQ(cell.pix.y, 44 + 2 * 16);
    EXPECT_EQ(p.z_pbackdot->z_back_line.at(0).x, 144 - 16);
    EXPECT_EQ(sink.dots, 1024u);
    EXPECT_EQ(sink.lines, 5u);

    ASSERT_EQ(p.Tcontroller.size(), 1u);
    const TController_Class& c = *p.Tcontroller[0];
    EXPECT_EQ(c.port_n, 2);
    EXPECT_EQ(c.port_nmax, 1024);
    EXPECT_EQ(c.port_nmax_t, 600);
    EXPECT_EQ(c.t_name, QStringLiteral("QX-C pro"));
    EXPECT_EQ(c.get_now(), (Tcontroll_pix{0, 0, 0}));
    EXPECT_EQ(p.Tcontroller_t.d_point, 0);
    EXPECT_EQ(p.Tcontroller_t.beiz, QStringLiteral("lobby"));
    EXPECT_EQ(p.P_ic.com_name, QStringLiteral("WS2811"));
    EXPECT_EQ(p.p_savepath, QStringLiteral("/home/u/0.mvx"));
    ASSERT_EQ(p.ZTcolor_list.size(), 1u);
    EXPECT_TRUE(p.currentScene().ZTcolor.empty());
    EXPECT_TRUE(p.bmp_dat.empty());
}

TEST(NewProject, ARefusalChangesNothing)
{
    Project p;
    p.currentScene().ZTcolor.push_back(Frame(4));
    p.p_grid.h = 2;
    NewProjectRequest r = request("QX-A", 512, 0, 32, 32);
    try {
        new_project(p, r, p.tools().p_canvas);
        FAIL();
    } catch (const TavrinoError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("单机最大点数<512"));
    }
    EXPECT_EQ(p.p_grid.h, 2);
    EXPECT_EQ(p.currentScene().ZTcolor.size(), 1u);
}

TEST(NewProject, FromAPictureOneCellPerPixel)
{
    QImage img(40, 25, QImage::Format_RGB32);
    img.fill(Qt::black);
    img.setPixelColor(2, 1, QColor(255, 0, 0));
    tcontrooler_type t;
    t.t_name = QStringLiteral("QX-B");
    t.t_num = 2;
    t.port_n = 1;
    t.port_nmax = t.port_nmax_t = 1024;
    Project p;
    z_canvas_class panel;
    EXPECT_EQ(new_project_from_picture(p, img, t, ic_class{}, QStringLiteral("x.mvx"), panel),
              QStringLiteral("[画布:25 X 40]"));
    EXPECT_EQ(p.p_grid.h, 25);
    EXPECT_EQ(p.p_grid.w, 40);
    ASSERT_EQ(p.bmp_dat.size(), 1000u);
    EXPECT_EQ(p.bmp_dat[1 * 40 + 2].color, (gl_color{1, 0, 0, 0}));
    EXPECT_EQ(p.z_pbackdot->z_back_dot.dot_cs[42].d_color, (gl_color{1, 0, 0, 0}));
    ASSERT_EQ(p.Tcontroller.size(), 1u);
    EXPECT_EQ(p.Tcontroller[0]->port_nmax_t, 1024);

    EXPECT_THROW(new_project_from_picture(p, QImage(), t, ic_class{}, QString(), panel), TavrinoError);
    EXPECT_EQ(p.bmp_dat.size(), 1000u);
}

}  // namespace
