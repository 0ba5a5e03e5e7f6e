#pragma once
// Animation files (".tol", ".mvx"): a 14-byte header (big-endian frame count,
// height and width at offsets 2, 4 and 6) and then the frames, three bytes
// (red, green, blue) per pixel, rows from the top. Colour bytes are stored
// halved: reading doubles them modulo 256.
#include "model/records.h"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QIODevice;

namespace effects {

inline constexpr int kAnimationHeader = 14;
// Refuses files whose frames need more bytes than this (4 GiB).
inline constexpr int64_t kMaxAnimationBytes = int64_t(1) << 32;

struct AnimationFile {
    int N = 0, H = 0, W = 0;
    QByteArray frames;  // N * H * W * 3 stored bytes

    // Frame k with the doubled colours, W x H.
    QImage frame(int k) const;
    const uint8_t* frameBytes(int k) const
    {
        return reinterpret_cast<const uint8_t*>(frames.constData()) + int64_t(k) * H * W * 3;
    }
};

// Throws FileFormatError naming fileName when the header is cut short, when N,
// H or W is 0, or when the frames the header promises exceed the bytes present.
AnimationFile read_animation(const QByteArray& bytes, const QString& fileName);
AnimationFile read_animation(QIODevice& dev, const QString& fileName);
// Throws TavrinoError when the file cannot be opened or read.
AnimationFile load_animation(const QString& path);

// Frame k stretched onto a w x h grid, nearest neighbour: cell (x, y) takes
// file pixel (x * W / w, y * H / h). white: a grey pixel goes to the W
// channel as (0, 0, 0, R); every other pixel is (R, G, B, 0).
void animation_to_grid(const AnimationFile& a, int k, int w, int h, bool white, Frame& out);

// Frames first..last (0-based, inclusive, clipped to the file; none when
// last < first) onto a w x h grid. progress(k) is called before frame k.
std::vector<Frame> import_animation(const AnimationFile& a, int first, int last, int w, int h, bool white,
                                    const std::function<void(int)>& progress = {});

}  // namespace effects
