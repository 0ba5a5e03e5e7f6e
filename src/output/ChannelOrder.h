#pragma once
// The channel order of the SD output: which colour leaves a controller as the
// first, second, ... byte of a pixel, and what the output dialog's colour
// lists offer for each lamp type. The starting order is sdout::default_order().
#include "model/records.h"
#include <QString>
#include <array>

namespace channel_order {

using Order = std::array<ChannelName, 4>;

// "R", "G", "B", "W" by colour ID 0..3; empty for anything else.
QString colour_name(int id);

// Entries of the colour list of channel 0..3 for a lamp type (lampType):
// the list holds colour IDs 0 .. count-1 in that order. 0 means the list is
// empty and its channel hidden.
int list_size(int lampType, int channel);
// Channels the order text shows: 4 for "RGBW", else 3.
int shown_channels(int lampType);

// Puts colour s on channel j by swapping it with the channel that holds s
// (checked 0..3, last match wins; a channel only matches when its list shows
// that colour; none matches -> channel 0). Returns the channel swapped with.
int setChannelOrderEntry(Order& ord, const QString& s, int j, int lampType);

// The order as text for the dialog, e.g. "GRB", "WGBR".
QString order_text(const Order& ord, int lampType);

}  // namespace channel_order
