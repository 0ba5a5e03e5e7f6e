#pragma once
// Where an output (drawing, picture, diagram, SD file) may be written: over a
// regular file or under a new name, never over one of the files it guards
// (the open project's text and data files). Files are compared by device and
// inode through links, so another name for a guarded file is caught too.
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <utility>
#include <vector>

// Whether `path` names something that exists but is neither a regular file
// nor a folder (a FIFO, a device, a socket), through links. Readers refuse
// such an input at once: opening a FIFO waits for a writer that never comes.
bool is_special_file(const QString& path);
// Throws TavrinoError "\"path\" is not a regular file" for such a path.
void refuse_special_input(const QString& path);

class OutputGuard {
public:
    // Guards the file at `path` (a link: its target). A missing file guards nothing.
    void guardFile(const QString& path);
    // Guards every file directly inside `folder`.
    void guardFolderFiles(const QString& folder);
    // Whether `path` is one of the guarded files.
    bool guards(const QString& path) const;
    // Throws TavrinoError naming `path` unless it may be written: a new name
    // or a regular file that is not guarded. Nothing is written either way.
    void check(const QString& path) const;

private:
    std::vector<std::pair<dev_t, ino_t>> m_ids;
};
