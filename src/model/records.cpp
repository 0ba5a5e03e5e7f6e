/*
 * Wraps any controller number, negative too, onto four colours: -1 gives entry 3.
 */
#include "model/records.h"

GlColour controller_color(int c)
{
    static constexpr GlColour table[4] = {
        {0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 0, 0.5f}};
    return table[((c % 4) + 4) % 4];
}
