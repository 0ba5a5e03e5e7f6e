// Range operations of the frame dialogs on scenes written as letters, each
// followed by its undo.
#include "frames/FrameOps.h"
#include "frames/WhiteChannel.h"
#include "frames_util.h"
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace frames;
using ft::letters;
using ft::scene;

namespace {

// Runs the copy, cut, delete, paste and multiply operations on short scenes, one letter per frame,
// so that a whole scene and clipboard can be compared as strings. One table lists edits that
// succeed; each runs on a scene and a clipboard and is then undone. A second table lists edits
// that must be refused, with the exact message and with nothing changed. Further tests cover
// ownership of the cells, the number fields, the messages and an edit that runs out of memory in a
// child process. The dialog functions count frames from 1, the functions beneath them from 0.
constexpr int64_t kCells = 2;

// One edit that succeeds. Scene and clipboard are checked after the edit, and must be back at
// their first state after the undo.
struct OpCase {
    const char* name;
    const char* before;     // scene
    const char* clipBefore;
    // Runs the operation and returns its undo.
    std::function<std::function<void(FrameList&, FrameList&)>(FrameList&, FrameList&)> op;
    const char* after;
    const char* clipAfter;
};

// Pairs a change record with its undo. The record sits behind a shared pointer because
// std::function needs a callable that can be copied, while the record itself is to be moved. The
// undo moves the record out, so it can run only once. Pass a temporary: with an lvalue, Change
// would be deduced as a reference and make_shared would not compile.
template <typename Change, typename Undo>
std::function<void(FrameList&, FrameList&)> keep(Change&& c, Undo u)
{
    auto shared = std::make_shared<Change>(std::move(c));
    return [shared, u](FrameList& s, FrameList& clip) { u(s, clip, std::move(*shared)); };
}

// Returns a function that runs the copy when called, not now. The undo needs only the clipboard,
// as a copy leaves the scene alone.
auto copyD(int64_t s, int64_t e)
{
    return [=](FrameList& sc, FrameList& clip) {
        return keep(copy_dialog(sc, clip, s, e), [](FrameList&, FrameList& c, ClipboardChange&& ch) { undo_copy(c, std::move(ch)); });
    };
}
// A cut changes both lists, so its undo gets both.
auto cutD(int64_t s, int64_t e)
{
    return [=](FrameList& sc, FrameList& clip) {
        return keep(cut_dialog(sc, clip, s, e), [](FrameList& x, FrameList& c, CutChange&& ch) { undo_cut(x, c, std::move(ch)); });
    };
}
// Ignores the clipboard on the way there and back; the table checks that "XY" survives.
auto delD(int64_t s, int64_t e)
{
    return [=](FrameList& sc, FrameList&) {
        return keep(delete_dialog(sc, s, e), [](FrameList& x, FrameList&, DeleteChange&& ch) { undo_delete(x, std::move(ch)); });
    };
}
// The undo receives the record without a move and does not touch the clipboard, which a paste
// leaves as it was.
auto pasteD(int64_t n, bool before)
{
    return [=](FrameList& sc, FrameList& clip) {
        return keep(paste_dialog(sc, clip, n, before, kCells),
                    [](FrameList& x, FrameList&, InsertChange&& ch) { undo_paste(x, ch); });
    };
}
// Multiply empties the clipboard as well as changing the scene, so its undo has to restore both.
auto mulD(int64_t s, int64_t e, int64_t m)
{
    return [=](FrameList& sc, FrameList& clip) {
        return keep(multiply_dialog(sc, clip, s, e, m),
                    [](FrameList& x, FrameList& c, MultiplyChange&& ch) { undo_multiply(x, c, std::move(ch)); });
    };
}

// Columns: name, scene and clipboard before, edit, scene and clipboard after. A reversed range
// such as 5 to 3 means 3 to 5 for cut, delete and multiply, but for copy it gives an empty
// clipboard. Multiply repeats each frame in place, so BC by 3 is BBBCCC and not BCBCBC; a factor
// of 0 removes the range. With five frames, paste takes 1 to 6 for before and 0 to 5 for after, so
// both ends can be reached either way.
const OpCase kOps[] = {
    {"Copy3to5", "ABCDE", "XY", copyD(3, 5), "ABCDE", "CDE"},
    {"Copy5to3EmptiesTheClipboard", "ABCDE", "XY", copyD(5, 3), "ABCDE", ""},
    {"CopyOneFrame", "ABCDE", "", copyD(1, 1), "ABCDE", "A"},
    {"Cut5to3", "ABCDE", "XY", cutD(5, 3), "AB", "CDE"},
    {"CutAll", "ABC", "", cutD(1, 3), "", "ABC"},
    {"DeleteDefaults1ToCount", "ABCDE", "XY", delD(1, 5), "", "XY"},
    {"Delete4to2", "ABCDE", "XY", delD(4, 2), "AE", "XY"},
    {"DeleteLast", "ABCDE", "", delD(5, 5), "ABCD", ""},
    {"PasteBefore1", "ABCDE", "XY", pasteD(1, true), "XYABCDE", "XY"},
    {"PasteAfterCount", "ABCDE", "XY", pasteD(5, false), "ABCDEXY", "XY"},
    {"PasteBefore3", "ABCDE", "XY", pasteD(3, true), "ABXYCDE", "XY"},
    {"PasteAfter3", "ABCDE", "XY", pasteD(3, false), "ABCXYDE", "XY"},
    {"PasteAfter0", "ABCDE", "XY", pasteD(0, false), "XYABCDE", "XY"},
    {"PasteBeforeCountPlus1", "ABCDE", "XY", pasteD(6, true), "ABCDEXY", "XY"},
    {"PasteIntoEmptyScene", "", "XY", pasteD(1, true), "XY", "XY"},
    {"PasteEmptyClipboard", "ABC", "", pasteD(2, true), "ABC", ""},
    {"Multiply2to3By3", "ABCD", "XY", mulD(2, 3, 3), "ABBBCCCD", ""},
    {"Multiply3to2By2", "ABCD", "XY", mulD(3, 2, 2), "ABBCCD", ""},
    {"MultiplyBy1KeepsTheScene", "ABCD", "XY", mulD(1, 4, 1), "ABCD", ""},
    {"MultiplyBy0RemovesTheRange", "ABCD", "XY", mulD(2, 3, 0), "AD", ""},
    {"MultiplyLastFrame", "ABCD", "", mulD(4, 4, 2), "ABCDD", ""},
};

// GoogleTest finds this by the argument type and prints the name instead of the raw bytes of the
// case.
void PrintTo(const OpCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameOp : public ::testing::TestWithParam<OpCase> {};

TEST_P(FrameOp, ChangesSceneAndClipboardAndUndoes)
{
    const OpCase& c = GetParam();
    FrameList s = scene(c.before), clip = scene(c.clipBefore);
    // The edit runs here; the returned closure owns the record that the undo needs.
    auto undo = c.op(s, clip);
    EXPECT_EQ(letters(s), c.after);
    EXPECT_EQ(letters(clip), c.clipAfter);
    undo(s, clip);
    EXPECT_EQ(letters(s), c.before);
    EXPECT_EQ(letters(clip), c.clipBefore);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, FrameOp, ::testing::ValuesIn(kOps),
                         [](const auto& info) { return std::string(info.param.name); });

// Pasted and multiplied frames are copies: changing one leaves the others.
TEST(FrameOps, PastedAndMultipliedFramesAreCopies)
{
    // The pastes give XAB and then XABX. Both X frames come from the same clipboard frame, so
    // shared cells would turn the last letter, or the clipboard, into a question mark too.
    FrameList s = scene("AB"), clip = scene("X");
    paste_dialog(s, clip, 1, true, kCells);
    paste_dialog(s, clip, 3, false, kCells);
    s[0][0].w = 1;
    EXPECT_EQ(letters(s), "?ABX");
    EXPECT_EQ(letters(clip), "X");

    // Tripling A gives AAAB. Changing a cell of the second copy must leave the first and third
    // readable.
    FrameList t = scene("AB"), none;
    multiply_dialog(t, none, 1, 1, 3);
    t[1][1].g = 0;
    EXPECT_EQ(letters(t), "A?AB");
}

TEST(FrameOps, CopyInOneScenePasteInAnother)
{
    FrameList a = scene("ABCD"), b = scene("PQ"), clip;
    // Takes B and C, since the numbers count from 1 and include both ends.
    copy_dialog(a, clip, 2, 3);
    paste_dialog(b, clip, 1, false, kCells);
    EXPECT_EQ(letters(b), "PBCQ");
    EXPECT_EQ(letters(a), "ABCD");
    // The clipboard lives on: a second paste into the first scene.
    paste_dialog(a, clip, 1, true, kCells);
    EXPECT_EQ(letters(a), "BCABCD");
}

// A cut moves the frames themselves into the clipboard; no cell is copied.
TEST(FrameOps, CutAndDeleteMoveFramesNotBytes)
{
    FrameList s = scene("ABCDE"), clip;
    // Moving a vector keeps its buffer, so an unchanged data pointer proves that the cells were
    // moved and not copied. The pointers are read before the edits, as the indices shift
    // afterwards.
    const Colour* c = s[2].data();
    const Colour* d = s[4].data();
    cut_dialog(s, clip, 3, 3);
    EXPECT_EQ(clip[0].data(), c);
    // After the cut the scene is ABDE, so E, once frame 5, is now frame 4.
    DeleteChange ch = delete_dialog(s, 4, 4);
    EXPECT_EQ(ch.removed[0].data(), d);
}

// One edit that must throw, with the kind of problem and the full English text expected.
struct Refused {
    const char* name;
    const char* scene;
    std::function<void(FrameList&, FrameList&)> op;
    Problem problem;
    const char* en;  // the English text
};

// The message names the number that is out of range, whichever end it came from: 9 to 3 reports
// frame 9. The call to del counts from 0, so its end 5 is reported as frame 6. The two oversized
// multiplies check that the count saturates: 5 times 2^40 is capped at 2147483647 in the text, and
// 4 + INT64_MAX would overflow 64 bits if it were simply added.
const Refused kRefused[] = {
    {"CopyStart0", "ABCDE", [](FrameList& s, FrameList& c) { copy_dialog(s, c, 0, 2); }, Problem::FrameOutside,
     "There is no frame 0: the current scene has 5 frames, numbered 1 to 5"},
    {"CopyEndPastCount", "ABCDE", [](FrameList& s, FrameList& c) { copy_dialog(s, c, 2, 6); }, Problem::FrameOutside,
     "There is no frame 6: the current scene has 5 frames, numbered 1 to 5"},
    {"CopyBackwardsPastCount", "ABCDE", [](FrameList& s, FrameList& c) { copy_dialog(s, c, 9, 3); },
     Problem::FrameOutside, "There is no frame 9: the current scene has 5 frames, numbered 1 to 5"},
    {"CutFromEmptyScene", "", [](FrameList& s, FrameList& c) { cut_dialog(s, c, 1, 1); }, Problem::FrameOutside,
     "The current scene has no frames, so there is no frame 1"},
    {"DeleteEnd0", "ABCDE", [](FrameList& s, FrameList&) { delete_dialog(s, 3, 0); }, Problem::FrameOutside,
     "There is no frame 0: the current scene has 5 frames, numbered 1 to 5"},
    {"DeletePopUpPastEnd", "ABCDE", [](FrameList& s, FrameList&) { del(s, 3, 5); }, Problem::FrameOutside,
     "There is no frame 6: the current scene has 5 frames, numbered 1 to 5"},
    {"MultiplyPastEnd", "ABCDE", [](FrameList& s, FrameList& c) { multiply_dialog(s, c, 4, 7, 2); },
     Problem::FrameOutside, "There is no frame 7: the current scene has 5 frames, numbered 1 to 5"},
    {"PasteBefore0", "ABCDE", [](FrameList& s, FrameList& c) { paste_dialog(s, c, 0, true, kCells); },
     Problem::PasteOutside, "Cannot paste before frame 0: the current scene has 5 frames; paste before a frame from 1 to 6"},
    {"PasteAfterCountPlus1", "ABCDE", [](FrameList& s, FrameList& c) { paste_dialog(s, c, 6, false, kCells); },
     Problem::PasteOutside, "Cannot paste after frame 6: the current scene has 5 frames; paste after a frame from 0 to 5"},
    {"PasteOnAnotherGrid", "ABCDE", [](FrameList& s, FrameList& c) { paste_dialog(s, c, 1, true, 3); },
     Problem::GridChanged,
     "The copied frames have 2 cells each but the grid now has 3: the grid changed since the copy, so they cannot be "
     "pasted"},
    {"MultiplyBeyondTheFrameLimit", "ABCDE", [](FrameList& s, FrameList& c) { multiply_dialog(s, c, 1, 5, int64_t(1) << 40); },
     Problem::TooLarge,
     "The scene would have 2147483647 frames, more than the limit of 2147483647 frames or of memory; nothing was "
     "changed"},
    {"MultiplyHugeFieldValue", "ABCDE", [](FrameList& s, FrameList& c) { multiply_dialog(s, c, 1, 1, INT64_MAX); },
     Problem::TooLarge,
     "The scene would have 2147483647 frames, more than the limit of 2147483647 frames or of memory; nothing was "
     "changed"},
    {"CopySaturatedField", "ABCDE",
     [](FrameList& s, FrameList& c) { copy_dialog(s, c, 1, field_number(QStringLiteral("99999999999999999999"), Field::End)); },
     Problem::FrameOutside, "There is no frame 9223372036854775807: the current scene has 5 frames, numbered 1 to 5"},
};

// Prints the case name in failure messages, as for OpCase.
void PrintTo(const Refused& c, std::ostream* os)
{
    *os << c.name;
}

class FrameRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(FrameRefused, ChangesNothing)
{
    const Refused& c = GetParam();
    // The clipboard is never empty here, so losing it in a refused edit shows up below.
    FrameList s = scene(c.scene), clip = scene("XY");
    try {
        c.op(s, clip);
        // Reached only when the edit did not throw.
        ADD_FAILURE() << "not refused";
    } catch (const FrameRefusal& e) {
        EXPECT_EQ(e.refusal().problem, c.problem);
        EXPECT_EQ(e.text(QStringLiteral("en")).toStdString(), c.en);
        // The plain message is the English text; the Chinese one only has to exist and differ
        // here, and its wording is checked in a later test.
        EXPECT_EQ(e.message(), e.text(QStringLiteral("en")));
        EXPECT_FALSE(e.text(QStringLiteral("cn")).isEmpty());
        EXPECT_NE(e.text(QStringLiteral("cn")), e.text(QStringLiteral("en")));
    }
    // Checked after the exception: a refusal must leave both lists as they were, not partly
    // edited.
    EXPECT_EQ(letters(s), c.scene);
    EXPECT_EQ(letters(clip), "XY");
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameOps, ChineseTexts)
{
    FrameList s = scene("ABCDE"), clip = scene("XY");
    // Returns the Chinese text of the refusal, or an empty string if nothing was thrown, which
    // then fails the comparison.
    auto text = [&](auto f) {
        try {
            f();
        } catch (const FrameRefusal& e) {
            return e.text(QStringLiteral("cn"));
        }
        return QString();
    };
    EXPECT_EQ(text([&] { copy_dialog(s, clip, 0, 2); }),
              QStringLiteral("没有第 0 帧：当前花样有 5 帧，帧号应在 1 到 5 之间"));
    // Frame 7 is the first number too high for pasting before a frame, since 6 still means the end
    // of the scene.
    EXPECT_EQ(text([&] { paste_dialog(s, clip, 7, true, kCells); }),
              QStringLiteral("不能在第 7 帧前粘贴：当前花样有 5 帧，前粘贴的帧号应在 1 到 6 之间"));
    EXPECT_EQ(text([&] { paste_dialog(s, clip, 1, false, 4); }),
              QStringLiteral("剪贴板中的帧每帧有 2 个单元格，而当前画布有 4 个：复制之后画布大小已改变，不能粘贴"));
}

TEST(FrameOps, NumberFields)
{
    // An input that must be refused, with the message in both languages. The field decides which
    // label the message quotes.
    struct Row {
        const char* text;
        Field field;
        const char* cn;
        const char* en;
    };
    const Row rows[] = {
        {"", Field::Start, "“开始”为空，请输入数字", "The field \"start\" is empty: enter a number"},
        {"", Field::End, "“结束”为空，请输入数字", "The field \"end\" is empty: enter a number"},
        {"", Field::Multiple, "“倍数”为空，请输入数字", "The field \"multiple\" is empty: enter a number"},
        {"", Field::FrameNumber, "“帧号”为空，请输入数字", "The field \"frame number\" is empty: enter a number"},
        {"1a", Field::Start, "“开始”只能输入数字", "The field \"start\" takes digits only"},
        {"-1", Field::Multiple, "“倍数”只能输入数字", "The field \"multiple\" takes digits only"},
    };
    for (const Row& r : rows) {
        try {
            field_number(QString::fromUtf8(r.text), r.field);
            // An accepted input ends up here and reports the English text that was expected.
            ADD_FAILURE() << r.en;
        } catch (const FrameRefusal& e) {
            EXPECT_EQ(e.text(QStringLiteral("cn")), QString::fromUtf8(r.cn));
            EXPECT_EQ(e.text(QStringLiteral("en")), QString::fromUtf8(r.en));
        }
    }
    // Zero is a valid number for the field itself; it is the edit that refuses it as a frame
    // number.
    EXPECT_EQ(field_number(QStringLiteral("0"), Field::Start), 0);
    // Leading zeros are allowed and the number stays decimal: 0042 is 42, not an octal value.
    EXPECT_EQ(field_number(QStringLiteral("0042"), Field::Start), 42);
    EXPECT_EQ(field_number(QStringLiteral("9223372036854775807"), Field::Start), INT64_MAX);
    // One above the largest 64-bit value is capped and not refused. The range check of the edit
    // then rejects it as a frame that does not exist.
    EXPECT_EQ(field_number(QStringLiteral("9223372036854775808"), Field::Start), INT64_MAX);
}

TEST(FrameOps, DoneMessages)
{
    // Takes positions counted from 0 and shows them counted from 1, so 0 and 1 read as frames 1 to
    // 2.
    EXPECT_EQ(done_message(0, 1, QStringLiteral("Copy 完成")), QStringLiteral("从第 1 到第 2 帧Copy 完成"));
    EXPECT_EQ(done_message(2, 4, QStringLiteral("Del 完成")), QStringLiteral("从第 3 到第 5 帧Del 完成"));
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory running out halfway through an edit that copies frames leaves the
// scene and the clipboard as they were, not half done. The child process
// limits its address space to 16 MiB beyond what it holds; the copies need
// 40 MiB. Exit codes: 0 as it was, 1 changed, 2 no failure, 3 no limit.
[[noreturn]] void editWithLittleMemory(void (*edit)(FrameList&, FrameList&))
{
    // Runs in the child process only. It builds the scene, takes reference copies, lowers the
    // limit, runs the edit and reports through the exit code.
    FrameList s, clip = scene("AB");
    // 5000 frames of 2048 cells at 4 bytes are 40,960,000 bytes. The byte values repeat every 256
    // frames, so neighbouring frames still differ.
    for (int k = 0; k < 5000; ++k)
        s.push_back(Frame(2048, Colour{uint8_t(k), uint8_t(k), uint8_t(k), 0}));
    // Copied before the limit is set; afterwards there would be no room for them.
    const FrameList original = s, clipOriginal = clip;
    unsigned long pages = 0;
    // The first number in statm is the size of the process's address space in pages, the same
    // quantity that RLIMIT_AS limits.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    // Pages times page size gives what is mapped now, and 16 << 20 adds the 16 MiB of headroom.
    // That lets the edit begin but not finish.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(16) << 20);
    const rlimit lim{limit, limit};
    // Without a page count the limit would be a bare 16 MiB, less than the process already holds,
    // so the run is given up as not measurable.
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0)
        std::_Exit(3);
    bool threw = false;
    try {
        edit(s, clip);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    // An edit that did not throw gives 2 whatever the lists hold, because then the limit was never
    // hit and the test proves nothing. Comparing the lists allocates no memory. _Exit leaves
    // without running destructors or exit handlers under the tight limit.
    std::_Exit(!threw ? 2 : s == original && clip == clipOriginal ? 0 : 1);
}
#endif

TEST(FrameOpsDeathTest, RunningOutOfMemoryHalfwayChangesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // The threadsafe style starts the test program afresh for the child instead of only forking
    // it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set inside the child, so the tests that follow keep their memory. The range
    // counts from 0 and includes its end, hence size - 1. The empty pattern accepts whatever is
    // written to stderr; the verdict is the exit code 0.
    EXPECT_EXIT(editWithLittleMemory([](FrameList& s, FrameList&) {
                    convert_white(s, WhiteRule::RgbToW, 0, int64_t(s.size()) - 1, true);
                }),
                ::testing::ExitedWithCode(0), "")
        << "white conversion keeping the old frames";
    // Doubling needs a second copy of each frame, again far more than the headroom, so the failure
    // comes while frames are being copied.
    EXPECT_EXIT(editWithLittleMemory([](FrameList& s, FrameList& clip) { multiply(s, clip, 0, int64_t(s.size()) - 1, 2); }),
                ::testing::ExitedWithCode(0), "")
        << "multiply by 2";
#endif
}

}  // namespace
