#pragma once
// Why a frame operation was refused, with its text in both languages. The
// operations check everything first and throw FrameRefusal before changing
// anything; the caller shows text(languageCode).
#include "model/errors.h"
#include <cstdint>

namespace frames {

enum class Problem {
    FrameOutside,  // a frame number outside 1..count
    PasteOutside,  // a paste position outside 0..count
    GridChanged,   // clipboard frames of another grid size
    EmptyField,    // a number field left empty
    NotANumber,    // a number field with something other than digits
    TooLarge,      // the result would pass the frame or byte limits
};

// The number fields of the frame dialogs.
enum class Field { Start, End, Multiple, FrameNumber };

struct Refusal {
    Problem problem = Problem::FrameOutside;
    int64_t value = 0;   // FrameOutside: the frame number (1-based); PasteOutside: the number typed
    int64_t count = 0;   // frames of the scene
    bool before = true;  // PasteOutside: paste before (else after) the frame
    int64_t have = 0;    // GridChanged: cells of a clipboard frame; TooLarge: frames the scene would have
    int64_t want = 0;    // GridChanged: cells of the grid; TooLarge: the frame limit
    Field field = Field::Start;
};

// "cn" gives Chinese, anything else English.
QString refusal_text(const Refusal& r, const QString& languageCode);
QString field_name(Field f, const QString& languageCode);

class FrameRefusal : public TavrinoError {
public:
    explicit FrameRefusal(const Refusal& r) : TavrinoError(refusal_text(r, QStringLiteral("en"))), m_r(r) {}
    const Refusal& refusal() const { return m_r; }
    QString text(const QString& languageCode) const { return refusal_text(m_r, languageCode); }

private:
    Refusal m_r;
};

// The text of a dialog number field: digits only; empty or anything else is
// refused naming the field. Numbers too long for 64 bits saturate, so the
// range checks refuse them.
int64_t field_number(const QString& text, Field f);

// The pop-up menus' report: "从第 " L+1 " 到第 " R+1 " 帧" what, e.g. what =
// "Copy 完成", "Del 完成", "转换完成".
QString done_message(int64_t L, int64_t R, const QString& what);

}  // namespace frames
