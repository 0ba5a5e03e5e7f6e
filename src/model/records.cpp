#include "model/records.h"

gl_color controller_color(int c)
{
    static constexpr gl_color table[4] = {
        {0.5f, 0, 0, 0.5f}, {0, 0.5f, 0, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 0, 0.5f}};
    return table[((c % 4) + 4) % 4];
}
