// Scenes, frames and the playback copy of the open project.
#include "layout/Tp_back_dot.h"
#include "document/Project.h"
#include <gtest/gtest.h>

namespace {

Frame frameOf(int n, int seed)
{
    Frame f;
    f.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        f[size_t(i)] = {uint8_t(seed + i), uint8_t(2 * i), uint8_t(255 - i), uint8_t(i * 7)};
    return f;
}

// Colours whose bytes are whole fifths of 255, so the shown values are
// literals: 51 → 0.2, 102 → 0.4, 153 → 0.6, 204 → 0.8.
struct Shown {
    t_color c;
    gl_color rgb, white;
};
const Shown kShown[] = {
    {{255, 0, 51, 102}, {1, 0, 0.2f, 0.5f}, {0.4f, 0.4f, 0.4f, 0.5f}},
    {{153, 204, 255, 0}, {0.6f, 0.8f, 1, 0.5f}, {0, 0, 0, 0.5f}},
    {{0, 51, 102, 255}, {0, 0.2f, 0.4f, 0.5f}, {1, 1, 1, 0.5f}},
    {{204, 153, 0, 51}, {0.8f, 0.6f, 0, 0.5f}, {0.2f, 0.2f, 0.2f, 0.5f}},
};
Frame shownFrame(int n)
{
    Frame f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        f[size_t(i)] = kShown[size_t(i) % 4].c;
    return f;
}
gl_color shownAt(int i, bool white)
{
    return white ? kShown[size_t(i) % 4].white : kShown[size_t(i) % 4].rgb;
}

// Project with scenes holding 1, 2, 3, ... frames of a 2-cell grid.
void addScenes(Project& p, int count)
{
    for (int s = 0; s < count; ++s) {
        if (s > 0)
            p.add_scene();
        for (int k = 0; k <= s; ++k)
            p.currentScene().ZTcolor.push_back(frameOf(2, s));
    }
}

TEST(Scenes, ResetLeavesOneEmptyCurrentScene)
{
    Project p;
    addScenes(p, 3);
    p.reset();
    ASSERT_EQ(p.ZTcolor_list.size(), 1u);
    EXPECT_EQ(p.ZTColor_n, 0);
    EXPECT_TRUE(p.currentScene().ZTcolor.empty());
}

TEST(Scenes, AddMakesTheNewEmptySceneCurrent)
{
    Project p;
    addScenes(p, 2);
    EXPECT_EQ(p.add_scene(), 2);
    EXPECT_EQ(p.ZTColor_n, 2);
    EXPECT_EQ(p.ZTcolor_list.size(), 3u);
    EXPECT_TRUE(p.currentScene().ZTcolor.empty());
    EXPECT_EQ(p.ZTcolor_list[1].ZTcolor.size(), 2u);
}

TEST(Scenes, Delete)
{
    struct Case {
        const char* name;
        int scenes;
        int current;
        std::vector<size_t> framesLeft;  // per remaining scene
        int newCurrent;
    };
    const Case cases[] = {
        {"first scene is emptied, not removed", 1, 0, {0}, 0},
        {"first of several is emptied, last becomes current", 3, 0, {0, 2, 3}, 2},
        {"third of four removed, the fourth takes its index", 4, 2, {1, 2, 4}, 2},
        {"last removed", 3, 2, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        addScenes(p, c.scenes);
        p.ZTColor_n = c.current;
        p.delete_current_scene();
        ASSERT_EQ(p.ZTcolor_list.size(), c.framesLeft.size());
        for (size_t s = 0; s < c.framesLeft.size(); ++s)
            EXPECT_EQ(p.ZTcolor_list[s].ZTcolor.size(), c.framesLeft[s]) << "scene " << s;
        EXPECT_EQ(p.ZTColor_n, c.newCurrent);
        EXPECT_EQ(p.TotalFrames, int(c.framesLeft.back()));
    }
}

TEST(Scenes, ChooseSetsFrameCountAndPlayhead)
{
    Project p;
    addScenes(p, 3);
    p.choose_scene(1);
    EXPECT_EQ(p.ZTColor_n, 1);
    EXPECT_EQ(p.TotalFrames, 2);
    EXPECT_EQ(p.TotalFrames_d, 1);
    p.choose_scene(0);
    EXPECT_EQ(p.TotalFrames, 1);
    EXPECT_EQ(p.TotalFrames_d, 0);

    // A scene that does not exist leaves the current one in place.
    EXPECT_THROW(p.choose_scene(3), std::out_of_range);
    EXPECT_THROW(p.choose_scene(-1), std::out_of_range);
    EXPECT_EQ(p.ZTColor_n, 0);
    EXPECT_NO_THROW(p.currentScene());
}

TEST(Scenes, LabelsFollowTheLanguage)
{
    EXPECT_EQ(Project::scene_label(0, "cn"), QStringLiteral("花样[1]"));
    EXPECT_EQ(Project::scene_label(11, "cn"), QStringLiteral("花样[12]"));
    EXPECT_EQ(Project::scene_label(2, "en"), QStringLiteral("Extract[3]"));
    EXPECT_EQ(Project::scene_label(0, "fr"), QStringLiteral("Extract[1]"));
}

TEST(Frames, IndexIsRowMajorAndTruncates)
{
    struct Case {
        float col, row;
        int w;
        int index;
    };
    // 4 x 5 grid: row 2, column 3 is entry 13.
    for (const Case& c : {Case{3, 2, 5, 13}, Case{0, 0, 5, 0}, Case{4, 3, 5, 19}, Case{3.9f, 2, 5, 13},
                          Case{1, 1000, 1000, 1000001}}) {
        z_back_Tcontroller r;
        r.dot_t = {c.col, c.row, 0.5f};
        EXPECT_EQ(Project::frame_index(r, c.w), c.index) << c.col << "," << c.row;
    }
}

class GridProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.p_grid.h = 4;
        p.p_grid.w = 5;
        z_canvas_class c;
        c.h = 4;
        c.w = 5;
        c.jiange = 16;
        p.z_pbackdot->set_p_zcanvas(c);
        p.z_pbackdot->create_dot(c);
        ASSERT_EQ(p.z_pbackdot->cellCount(), 20u);
    }
    Project p;
};

TEST_F(GridProject, FrameColoursTheCellsInGridOrder)
{
    const Frame f = shownFrame(20);
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white channel" : "rgb");
        p.show_frame_on_grid(f, white);
        for (int k = 0; k < 20; ++k) {
            const int row = k / 5, col = k % 5;
            z_back_array_class shown;
            z_back_Tcontroller logic;
            p.z_pbackdot->get_arrayback_dot(row, col, shown);
            p.z_pbackdot->get_arrayback_dot_cs(row, col, logic);
            ASSERT_EQ(Project::frame_index(logic, 5), k);
            EXPECT_EQ(shown.color, shownAt(k, white)) << k;
            EXPECT_EQ(logic.d_color, shown.color) << k;
        }
    }
}

TEST_F(GridProject, WhiteChannelShowsWOnlyAsGrey)
{
    Frame f(20);
    f[13] = {10, 20, 30, 255};
    f[7] = {255, 255, 255, 0};
    p.show_frame_on_grid(f, true);
    z_back_array_class a, b;
    p.z_pbackdot->get_arrayback_dot(2, 3, a);
    p.z_pbackdot->get_arrayback_dot(1, 2, b);
    EXPECT_EQ(a.color, (gl_color{1, 1, 1, 0.5f}));
    EXPECT_EQ(b.color, (gl_color{0, 0, 0, 0.5f}));
}

TEST_F(GridProject, ShortFrameLeavesTheRestUntouched)
{
    const z_back_array_class before = p.z_pbackdot->z_back_dot.dot[19];
    p.show_frame_on_grid(Frame(5, t_color{255, 0, 0, 0}), false);
    EXPECT_EQ(p.z_pbackdot->z_back_dot.dot[4].color, (gl_color{1, 0, 0, 0.5f}));
    EXPECT_EQ(p.z_pbackdot->z_back_dot.dot[19].color, before.color);
}

// Two controllers, the second with a point stacked on a cell the first uses.
class PlaybackCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.p_grid.h = 4;
        p.p_grid.w = 5;
        p.Tcontroller_t.port_n = 2;
        p.Tcontroller_t.port_nmax = 512;
        p.Tcontroller_t.port_nmax_t = 2;
        p.Tcontroller_t.t_name = "QX-C";
        for (int c = 0; c < 2; ++c) {
            p.Tcontroller.push_back(std::make_unique<TController_Class>(2, 512, 2, "QX-C"));
            p.Tcontroller.back()->set_now(c, 0, 0);
        }
        add(0, 0, 0);
        add(0, 1, 0);
        add(0, 3, 2);  // second port
        add(1, 3, 2);  // stacked on the cell of the point above
    }
    void add(int c, float col, float row)
    {
        z_back_Tcontroller r;
        r.dot_t = {col, row, 0.5f};
        r.pix = {col * 16, row * 16, 0.5f};
        ASSERT_TRUE(p.Tcontroller[size_t(c)]->item(r));
    }
    Project p;
};

TEST_F(PlaybackCopy, MirrorsTheLayoutAndIsRebuiltWhole)
{
    p.tcontroller_to_color();
    p.tcontroller_to_color();
    ASSERT_EQ(p.Tcontroller_color.size(), p.Tcontroller.size());
    for (size_t c = 0; c < p.Tcontroller.size(); ++c) {
        const TController_Class& a = *p.Tcontroller[c];
        const TController_Class& b = *p.Tcontroller_color[c];
        EXPECT_EQ(b.port_n, p.Tcontroller_t.port_n);
        EXPECT_EQ(b.t_name, p.Tcontroller_t.t_name);
        for (int port = 0; port < 2; ++port) {
            ASSERT_EQ(a.get_dot_count(port), b.get_dot_count(port));
            for (int k = 0; k < a.get_dot_count(port); ++k)
                EXPECT_EQ(a.get_item(port, k).t_array, b.get_item(port, k).t_array);
        }
    }
}

TEST_F(PlaybackCopy, PreviewPaintsTheCopyOnly)
{
    const gl_color layoutColour = p.Tcontroller[0]->portlist[0].dot[1].color;
    p.tcontroller_to_color();
    const Frame f = shownFrame(20);
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white channel" : "rgb");
        p.show_frame_on_playback(f, white);
        EXPECT_EQ(p.Tcontroller_color[0]->portlist[0].dot[0].color, shownAt(0, white));
        EXPECT_EQ(p.Tcontroller_color[0]->portlist[0].dot[1].color, shownAt(1, white));
        // Stacked points show their cell's entry, whatever controller holds them.
        EXPECT_EQ(p.Tcontroller_color[0]->portlist[1].dot[0].color, shownAt(13, white));
        EXPECT_EQ(p.Tcontroller_color[1]->portlist[0].dot[0].color, shownAt(13, white));
    }
    EXPECT_EQ(p.Tcontroller_color[1]->portlist[0].dot[0].color, shownAt(13, true));
    EXPECT_EQ(p.Tcontroller[0]->portlist[0].dot[1].color, layoutColour);
}

TEST_F(PlaybackCopy, FrameTooShortForAPointLeavesItsColour)
{
    p.tcontroller_to_color();
    const gl_color before = p.Tcontroller_color[1]->portlist[0].dot[0].color;
    p.show_frame_on_playback(shownFrame(5), false);
    EXPECT_EQ(p.Tcontroller_color[1]->portlist[0].dot[0].color, before);
    EXPECT_EQ(p.Tcontroller_color[0]->portlist[0].dot[1].color, shownAt(1, false));
}

}  // namespace
