#pragma once
// One entry per file reader: the bytes go to the same function the program
// uses. A target returns what the reader did and aborts on anything a reader
// must never do (a crash is caught by the sanitizers; an accepted project
// whose layout is inconsistent, an exception other than the reader's
// refusal, a refusal without a message).
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

enum class Outcome { Accepted, Refused };

struct Target {
    const char* name;
    Outcome (*run)(const uint8_t* data, size_t size);
};

const std::vector<Target>& targets();
const Target* find(const char* name);

// The project input: the ".mvx" text, then each "dat" file as a line
// "\x01dat:" NAME "\n" followed by its bytes. Without such a line the
// project has no "dat" folder.
inline constexpr char kDatMarker[] = "\x01" "dat:";

}  // namespace fuzz
