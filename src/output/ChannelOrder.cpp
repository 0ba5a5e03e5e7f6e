#include "output/ChannelOrder.h"
#include "model/ControllerModels.h"
#include <utility>

namespace channel_order {

namespace {
constexpr const char* kNames[4] = {"R", "G", "B", "W"};
constexpr int kRgbw = kLampRgbw;
}  // namespace

QString colour_name(int id)
{
    return id >= 0 && id < 4 ? QLatin1String(kNames[id]) : QString();
}

int list_size(int lampType, int channel)
{
    if (channel < 0 || channel > 3)
        return 0;
    if (channel == 3)
        return lampType == kRgbw ? 4 : 0;
    // "RGB" offers no white; "RGBW" and "W" do.
    return lampType == 0 ? 3 : 4;
}

int shown_channels(int lampType)
{
    return lampType == kRgbw ? 4 : 3;
}

int setChannelOrderEntry(Order& ord, const QString& s, int j, int lampType)
{
    if (j < 0 || j > 3)
        return j;
    int d = 0;
    for (int c = 0; c < 4; ++c) {
        const int id = ord[size_t(c)].ID;
        // The list shows the colour by its ID; an ID past the list's end (or
        // an empty list) shows nothing and cannot match.
        if (id >= 0 && id < list_size(lampType, c) && colour_name(id) == s)
            d = c;
    }
    std::swap(ord[size_t(d)], ord[size_t(j)]);
    return d;
}

QString order_text(const Order& ord, int lampType)
{
    QString text;
    for (int c = 0; c < shown_channels(lampType); ++c)
        text += ord[size_t(c)].name;
    return text;
}

}  // namespace channel_order
