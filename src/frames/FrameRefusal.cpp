/*
 * Turns typed numbers into integers and refused frame operations into sentences for the user.
 * field_number throws a FrameRefusal that records the problem and the field; refusal_text later
 * words such a record in Chinese or English and asks field_name for the field's label. Keeping the
 * record free of text lets the language be chosen when the message is shown. done_message words
 * the report of a finished operation.
 */
#include "frames/FrameRefusal.h"
#include "model/Language.h"
#include <limits>

namespace frames {

QString field_name(Field f, const QString& languageCode)
{
    const bool cn = lang::chinese(languageCode);
    switch (f) {
    case Field::Start:
        return cn ? QStringLiteral("开始") : QStringLiteral("start");
    case Field::End:
        return cn ? QStringLiteral("结束") : QStringLiteral("end");
    case Field::Multiple:
        return cn ? QStringLiteral("倍数") : QStringLiteral("multiple");
    case Field::FrameNumber:
        return cn ? QStringLiteral("帧号") : QStringLiteral("frame number");
    }
    // Reached only by a value outside the listed cases. Without a default label, compilers that
    // check enum switches can point out a new Field that has no name yet.
    return {};
}

QString refusal_text(const Refusal& r, const QString& languageCode)
{
    const bool cn = lang::chinese(languageCode);
    switch (r.problem) {
    case Problem::FrameOutside:
        // An empty scene gets its own sentence, as a range of 1 to 0 would make no sense.
        if (r.count == 0)
            return cn ? QStringLiteral("当前花样没有帧，没有第 %1 帧").arg(r.value)
                      : QStringLiteral("The current scene has no frames, so there is no frame %1").arg(r.value);
        // One arg call replaces both occurrences of %2, so the count is passed once.
        return cn ? QStringLiteral("没有第 %1 帧：当前花样有 %2 帧，帧号应在 1 到 %2 之间").arg(r.value).arg(r.count)
                  : QStringLiteral("There is no frame %1: the current scene has %2 frames, numbered 1 to %2")
                        .arg(r.value)
                        .arg(r.count);
    case Problem::PasteOutside: {
        // Before n inserts at n - 1, after n at n; both must land in 0..count.
        const int64_t lo = r.before ? 1 : 0, hi = r.before ? r.count + 1 : r.count;
        // Each arg call fills the lowest marker still left, so the calls must follow the marker
        // numbers. Here %1 is the frame number and %2 the side; the English text below has them
        // the other way round. With five frames, before allows 1 to 6 and after allows 0 to 5.
        if (cn)
            return QStringLiteral("不能在第 %1 帧%2粘贴：当前花样有 %3 帧，%2粘贴的帧号应在 %4 到 %5 之间")
                .arg(r.value)
                .arg(r.before ? QStringLiteral("前") : QStringLiteral("后"))
                .arg(r.count)
                .arg(lo)
                .arg(hi);
        return QStringLiteral("Cannot paste %1 frame %2: the current scene has %3 frames; paste %1 a frame from %4 to %5")
            .arg(r.before ? QStringLiteral("before") : QStringLiteral("after"))
            .arg(r.value)
            .arg(r.count)
            .arg(lo)
            .arg(hi);
    }
    // have and want count cells here, but frames under TooLarge.
    case Problem::GridChanged:
        return cn ? QStringLiteral("剪贴板中的帧每帧有 %1 个单元格，而当前画布有 %2 个：复制之后画布大小已改变，不能粘贴")
                        .arg(r.have)
                        .arg(r.want)
                  : QStringLiteral("The copied frames have %1 cells each but the grid now has %2: the grid changed "
                                   "since the copy, so they cannot be pasted")
                        .arg(r.have)
                        .arg(r.want);
    case Problem::EmptyField:
        return cn ? QStringLiteral("“%1”为空，请输入数字").arg(field_name(r.field, languageCode))
                  : QStringLiteral("The field \"%1\" is empty: enter a number").arg(field_name(r.field, languageCode));
    case Problem::NotANumber:
        return cn ? QStringLiteral("“%1”只能输入数字").arg(field_name(r.field, languageCode))
                  : QStringLiteral("The field \"%1\" takes digits only").arg(field_name(r.field, languageCode));
    case Problem::TooLarge:
        return cn ? QStringLiteral("操作后花样将有 %1 帧，超过上限 %2 帧或内存上限，未执行").arg(r.have).arg(r.want)
                  : QStringLiteral("The scene would have %1 frames, more than the limit of %2 frames or of memory; "
                                   "nothing was changed")
                        .arg(r.have)
                        .arg(r.want);
    }
    return {};
}

int64_t field_number(const QString& text, Field f)
{
    if (text.isEmpty())
        throw FrameRefusal(Refusal{.problem = Problem::EmptyField, .field = f});
    int64_t v = 0;
    for (QChar c : text) {
        // Signs, spaces and full-width digits are refused too, so the result is never negative.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw FrameRefusal(Refusal{.problem = Problem::NotANumber, .field = f});
        const int d = c.unicode() - '0';
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        // Tested before multiplying, so an overlong number stops at kMax instead of overflowing.
        // From 922337203685477580, a 7 still fits and gives exactly kMax, while an 8 saturates.
        // Later characters are still checked for being digits.
        v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    return v;
}

// L and R are 0-based, so 2 and 4 read as frames 3 to 5. The sentence is Chinese whatever the
// language setting, and what follows it directly. Joining the parts with + leaves a percent sign
// in what untouched.
QString done_message(int64_t L, int64_t R, const QString& what)
{
    return QStringLiteral("从第 ") + QString::number(L + 1) + QStringLiteral(" 到第 ") + QString::number(R + 1) +
           QStringLiteral(" 帧") + what;
}

}  // namespace frames
