#pragma once
// The clock every interval is measured with (playback pace, silent sound
// output, capture rates): steady, so setting the system time never makes an
// interval jump or run backwards. Dates that are shown or stored use the
// wall clock instead.
#include <QtGlobal>

// Milliseconds since the first call in this process.
qint64 steadyMilliseconds();
