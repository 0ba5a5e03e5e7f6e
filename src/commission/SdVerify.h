#pragma once
// Reading an SD card back: does the output folder hold exactly what out_bin
// would write for the project and output settings? And, before an export,
// does the target have room for it?
#include "output/SdOutput.h"
#include "output/SdSpace.h"
#include "document/ProjectOutputs.h"
#include <QByteArray>
#include <QString>
#include <map>
#include <cstdint>
#include <vector>

namespace sdout {

// The first difference found in one file.
struct Difference {
    enum class Kind {
        Missing,     // the file is not there
        Unreadable,  // it is there but cannot be read (reason in `reason`)
        Header,      // a fixed header byte differs
        Frame,       // a frame byte differs
        Short,       // every byte present matches, but the file ends early
        Long,        // every expected byte matches, but more follow
        Extra,       // a scene file the show has not, in a folder of one of its controllers
    };
    Kind kind = Kind::Missing;
    QString path;              // the file
    int controller = 0;        // 0-based; the folder is controller + 1
    int scene = 0;
    int64_t frame = -1;        // frame of the difference; -1 in the header
    int64_t frameOffset = -1;  // byte inside that frame
    int64_t offset = -1;       // byte inside the file
    int expected = -1, found = -1;  // the two bytes (Header, Frame)
    int64_t expectedSize = 0, size = 0;
    QString reason;
    // One line naming the file, the frame and the byte offset.
    QString text(bool chinese = false) const;
};

struct VerifyResult {
    int files = 0;     // files expected
    int matching = 0;  // of those, files found equal
    int64_t bytes = 0; // bytes compared
    std::vector<Difference> differences;  // at most one per file, in folder and scene order, then Extra ones
    // Relative to the folder, what the show did not write and no controller
    // of it would play ("9/", "1/notes.txt"), sorted; a folder ends in "/".
    QStringList others;
    bool ok() const { return differences.empty() && matching == files; }
};

class VerifyCancelled : public ExportCancelled {
public:
    VerifyCancelled() : ExportCancelled(QStringLiteral("Verify cancelled")) {}
};

// Compares the folder (as passed to out_bin) with what out_bin would write:
// folders 1..n, one file per scene, each of the right length, every fixed
// header field equal (the random filler and K excepted, K within 0..63), and
// every frame byte equal. Each file is compared up to its first difference.
// A scene file beyond the show's scenes in a controller's folder is a
// difference (the controller would play it); anything else the show did not
// write is listed in `others`.
// Rebuilds the playback copy, as the export does. opts.progress gets bytes
// compared / total; returning false throws VerifyCancelled. An unknown model
// or lamp type throws TavrinoError.
VerifyResult verify_sd(Project&, const QString& folder, const ExportOptions&);

// A card's files in memory, by path relative to its root ("1/0.bin"); a
// name ending in '/' is an empty folder.
using CardImage = std::map<QString, QByteArray>;

// The same comparison for a card in memory; differences name the relative
// paths.
VerifyResult verify_sd(Project&, const CardImage&, const ExportOptions&);

}  // namespace sdout
