/*
 * Rotates decoded pictures by copying whole pixel elements from each source plane to their turned
 * place. turn_frame prepares the target, works out element and plane sizes from the format
 * descriptor and calls turn_plane per plane. It relies on the conditions can_turn tests, so
 * callers check the format there first.
 */
#include "media/FrameTurn.h"
extern "C" {
#include <libavutil/pixdesc.h>
}
#include <algorithm>
#include <cstring>

namespace media {

bool can_turn(AVPixelFormat fmt)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)))
        return false;
    // A quarter turn swaps the chroma axes, so the subsampling must match: 4:2:0 and 4:4:4 pass,
    // while 4:2:2 is halved across only and would no longer fit its own format.
    if (d->log2_chroma_w != d->log2_chroma_h)
        return false;
    return true;
}

namespace {

// Turns one plane of w × h elements of `elem` bytes.
void turn_plane(const uint8_t* src, int srcStride, int w, int h, uint8_t* dst, int dstStride, int elem, int degrees)
{
    if (degrees == 180) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src + ptrdiff_t(h - 1 - y) * srcStride;
            uint8_t* d = dst + ptrdiff_t(y) * dstStride;
            for (int x = 0; x < w; ++x)
                std::memcpy(d + ptrdiff_t(x) * elem, s + ptrdiff_t(w - 1 - x) * elem, size_t(elem));
        }
        return;
    }
    // Output is h wide and w tall.
    for (int y = 0; y < w; ++y) {
        // One output row reads one source column. For a 3 × 2 plane at 90 degrees, out(0, 0) comes
        // from in(0, 1), the bottom left, and out(1, 0) from in(0, 0); at 270, out(0, 0) comes
        // from in(2, 0), the top right.
        uint8_t* d = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < h; ++x) {
            // clockwise: out(x, y) = in(y, h-1-x); anticlockwise: out(x, y) = in(w-1-y, x)
            const int sx = degrees == 90 ? y : w - 1 - y;
            const int sy = degrees == 90 ? h - 1 - x : x;
            std::memcpy(d + ptrdiff_t(x) * elem, src + ptrdiff_t(sy) * srcStride + ptrdiff_t(sx) * elem, size_t(elem));
        }
    }
}

}  // namespace

void turn_frame(const AVFrame* src, AVFrame* dst, int degrees)
{
    const auto fmt = AVPixelFormat(src->format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
    const bool quarter = degrees == 90 || degrees == 270;
    const int ow = quarter ? src->height : src->width;
    const int oh = quarter ? src->width : src->height;
    // The buffer is kept while format and turned size stay the same, so a run of equal frames
    // allocates once.
    if (dst->format != src->format || dst->width != ow || dst->height != oh || !dst->buf[0]) {
        av_frame_unref(dst);
        dst->format = src->format;
        dst->width = ow;
        dst->height = oh;
        const int rc = av_frame_get_buffer(dst, 0);
        if (rc < 0)
            throw MediaError(QStringLiteral("Cannot turn a video frame: %1").arg(av_error_text(rc)));
    }
    // Bytes per element of each plane: the widest step of its components.
    int elem[4] = {0, 0, 0, 0};
    // Interleaved components move together: NV12 has 1 byte per element in plane 0 and 2 in plane
    // 1, which keeps each U and V pair intact.
    for (int c = 0; c < d->nb_components; ++c)
        elem[d->comp[c].plane] = std::max(elem[d->comp[c].plane], d->comp[c].step);
    for (int p = 0; p < 4; ++p) {
        if (!elem[p] || !src->data[p])
            continue;
        const bool chroma = p == 1 || p == 2;
        // Rounds up, because an odd width of 5 has 3 chroma columns at half resolution; rounding
        // down would lose the last.
        const int pw = chroma ? AV_CEIL_RSHIFT(src->width, d->log2_chroma_w) : src->width;
        const int ph = chroma ? AV_CEIL_RSHIFT(src->height, d->log2_chroma_h) : src->height;
        turn_plane(src->data[p], src->linesize[p], pw, ph, dst->data[p], dst->linesize[p], elem[p], degrees);
    }
    // Later colour conversion depends on these fields. Timestamps and other frame properties are
    // not copied.
    dst->color_range = src->color_range;
    dst->colorspace = src->colorspace;
    dst->color_primaries = src->color_primaries;
    dst->color_trc = src->color_trc;
    dst->chroma_location = src->chroma_location;
}

}  // namespace media
