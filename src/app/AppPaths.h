#pragma once
// Where the main window finds its settings, captions and "cur" pictures.
// Tests point these at a temporary folder so they never touch the real ones.
#include <QString>

struct AppPaths {
    QString configFile;  // config.ini: read at start, written by the language switch
    QString langFile;    // lang.ini: captions, read only
    QString workDir;     // "cur/…" pictures and cursors live under this folder

    // The program's own files: config.ini and lang.ini beside the executable
    // (or the user copy / installed data), pictures under the working directory.
    static AppPaths standard();
    // Everything inside one folder (config.ini, lang.ini, cur/).
    static AppPaths inFolder(const QString& dir);

    QString curFile(const QString& name) const;
};
