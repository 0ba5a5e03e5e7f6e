#pragma once
// Before an export: does the target have room for it?
#include "output/SdOutput.h"
#include <QString>
#include <cstdint>

namespace sdout {

// Space an export needs against what the target offers.
struct SpaceCheck {
    int64_t needed = 0;     // the files and folders to be written, in whole blocks
    int64_t freed = 0;      // the old controller folders the export replaces
    int64_t available = 0;  // free bytes for an unprivileged writer
    int64_t peak = 0;       // the most the export holds on top of what is there now
    bool known = true;      // false: the system could not tell; nothing is refused
    bool fits() const { return !known || peak <= available; }
};

// Counts, without touching anything, what out_bin(p, folder, opts) writes
// and what it deletes. Every old controller folder is deleted before the
// first file is written, so `peak` is what the new files hold beyond the
// space the old folders free. With wholeFolder the folder itself is deleted
// first (the dialog's "yes"), so everything in it counts as freed.
SpaceCheck space_needed(const ExportSource&, const QString& folder, const ExportOptions&, bool wholeFolder = false);

class NoSpaceError : public TavrinoError {
public:
    NoSpaceError(const SpaceCheck& s, const QString& folder);
    const SpaceCheck& check() const { return m_check; }
    QString text(bool chinese) const;

private:
    static QString compose(const SpaceCheck&, const QString& folder, bool chinese);
    SpaceCheck m_check;
    QString m_folder;
};

// Throws NoSpaceError when the export cannot fit.
void check_space(const ExportSource&, const QString& folder, const ExportOptions&, bool wholeFolder = false);

// "1.5 MB", "820 KB", "12 bytes".
QString size_text(int64_t bytes);

}  // namespace sdout
