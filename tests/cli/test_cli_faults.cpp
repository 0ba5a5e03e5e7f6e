// Writers on a disk that fails: each reports the path and the system's
// reason, exits non-zero, and leaves the files that were there as they were.
// The disk is a small tmpfs mounted in a private mount namespace
// (unshare), so nothing outside the test sees it.
#include "private_mount.h"
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs tavrino-cli commands against a disk that is full, read-only or has a folder in the way, and
// checks that they fail with a useful message and harm no file. onSmallDisk builds one shell
// script from setup, fault and command, and takes checksums before the fault and after the
// command. It then picks the results out of the script's output by its "--before", "--after" and
// "--code" markers into an Outcome. The test feeds it a table of commands and compares the two
// checksum lists.
struct Outcome {
    // Stays -1 when the markers are not found, which can never pass for the expected exit code 1.
    int code = -1;
    QString err;
    QString before, after;  // checksums of the folder's files
};

// Runs `setup` then `command` (tavrino-cli as "$CLI", the folder as "$D")
// with the folder on a fresh 512 KiB tmpfs; `fault` spoils the disk between.
Outcome onSmallDisk(const QString& setup, const QString& fault, const QString& command)
{
    // The second directory lies outside the tmpfs, so the command's error text can still be stored
    // when that disk is full or read-only.
    QTemporaryDir mount, errs;
    // The order matters. set -e ends the script if the setup fails, so the closing marker is
    // missing and the match below reports it. The cd follows the mount, or the shell would stay in
    // the folder underneath. Checksums are taken before the fault, and "fill" is removed before
    // the second round, so the filler appears in neither list. set +e lets the command fail while
    // its code is kept.
    const QString script = QStringLiteral(
                               "set -e; mount -t tmpfs -o size=512k tmpfs \"$D\"; cd \"$D\"; %1\n"
                               "sums() { find . -type f | sort | xargs -r md5sum; }\n"
                               "echo '--before'; sums; %2\n"
                               "set +e; %3 2>\"$E\" >/dev/null; code=$?; rm -f fill 2>/dev/null; set -e\n"
                               "cat \"$E\" >&2\n"
                               "echo '--after'; sums; echo \"--code $code\"")
                               .arg(setup, fault, command);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script reads the paths as quoted shell variables, so they need no escaping inside its
    // text.
    env.insert(QStringLiteral("D"), mount.path());
    env.insert(QStringLiteral("E"), errs.filePath(QStringLiteral("err.txt")));
    env.insert(QStringLiteral("CLI"), QStringLiteral(TAVRINO_CLI));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("unshare"), private_mount_shell(script));
    // Also false when unshare cannot be started, not only after the two minutes.
    EXPECT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    Outcome o;
    o.err = QString::fromUtf8(p.readAllStandardError());
    // The checksum lists run over many lines, so the dot has to match line breaks too.
    const auto m = QRegularExpression(QStringLiteral("--before\\n(.*)--after\\n(.*)--code (\\d+)"),
                                      QRegularExpression::DotMatchesEverythingOption)
                       .match(out);
    EXPECT_TRUE(m.hasMatch()) << out.toStdString() << o.err.toStdString();
    if (m.hasMatch()) {
        o.before = m.captured(1);
        o.after = m.captured(2);
        o.code = m.captured(3).toInt();
    }
    return o;
}

TEST(CliFaults, WritesOnAFullOrReadOnlyDiskFailClearlyAndKeepTheOldFiles)
{
    // Everything made here is in the first checksum list and so has to survive the command. 16 ×
    // 16 = 256 cells fit on one port of 300 points.
    const QString project =
        QStringLiteral("\"$CLI\" new p.mvx --rows 16 --cols 16 --model QX-B --points-per-port 300 --lamp RGB --chip WS2811 "
                       ">/dev/null; \"$CLI\" wire p.mvx area --mode 1 --from 0,0 --to 16,16 >/dev/null; "
                       "printf '\\003\\000\\000\\000\\377\\000\\000\\000\\000\\377\\000\\000\\000\\000\\377\\000' > c.cli; "
                       "\"$CLI\" effect p.mvx push-left --colors c.cli --beat 4 >/dev/null");
    // dd writes until the disk has no room and then fails; "|| true" keeps set -e from ending the
    // script there.
    const QString full = QStringLiteral("dd if=/dev/zero of=fill bs=1k 2>/dev/null || true");
    // Remounts only the tmpfs inside the private namespace.
    const QString readOnly = QStringLiteral("mount -o remount,ro \"$D\"");
    struct Case {
        const char* name;
        QString fault;
        QString command;
        QString path;    // named in the message
        QString reason;  // the system's reason, in the message
    } cases[] = {
        {"project save, disk full", full, QStringLiteral("\"$CLI\" wire p.mvx point --at 1,1"), QStringLiteral("p.mvx"),
         QStringLiteral("No space left on device")},
        {"project save, read-only", readOnly, QStringLiteral("\"$CLI\" wire p.mvx point --at 1,1"),
         QStringLiteral("p.mvx"), QStringLiteral("Read-only file system")},
        {"effect save, disk full", full, QStringLiteral("\"$CLI\" effect p.mvx push-right --colors c.cli --beat 50"),
         QStringLiteral("mov0.bin"), QStringLiteral("No space left on device")},
        {"render, disk full", full, QStringLiteral("\"$CLI\" render p.mvx --scene 0 --frame 1 -o out.png --cell 16"),
         QStringLiteral("out.png"), QStringLiteral("No space left on device")},
        {"render, read-only", readOnly, QStringLiteral("\"$CLI\" render p.mvx --scene 0 --frame 1 -o out.png"),
         QStringLiteral("out.png"), QStringLiteral("Read-only file system")},
        {"DXF export, disk full", full, QStringLiteral("\"$CLI\" export-dxf p.mvx out.dxf"), QStringLiteral("out.dxf"),
         QStringLiteral("No space left on device")},
        {"picture export, read-only", readOnly, QStringLiteral("\"$CLI\" export-picture p.mvx out.bmp"),
         QStringLiteral("out.bmp"), QStringLiteral("Read-only file system")},
        {"SVG diagram, disk full", full, QStringLiteral("\"$CLI\" diagram p.mvx out.svg"), QStringLiteral("out.svg"),
         QStringLiteral("No space left on device")},
        {"PDF diagram, read-only", readOnly, QStringLiteral("\"$CLI\" diagram p.mvx out.pdf"),
         QStringLiteral("out.pdf"), QStringLiteral("Read-only file system")},
        // A folder where the file should go.
        {"render onto a folder", QStringLiteral("mkdir out.png"),
         QStringLiteral("\"$CLI\" render p.mvx --scene 0 --frame 1 -o out.png"), QStringLiteral("out.png"),
         QStringLiteral("a folder of that name is in the way")},
        {"DXF export onto a folder", QStringLiteral("mkdir out.dxf"), QStringLiteral("\"$CLI\" export-dxf p.mvx out.dxf"),
         QStringLiteral("out.dxf"), QStringLiteral("a folder of that name is in the way")},
        {"PNG diagram onto a folder", QStringLiteral("mkdir out.png"), QStringLiteral("\"$CLI\" diagram p.mvx out.png"),
         QStringLiteral("out.png"), QStringLiteral("a folder of that name is in the way")},
        // The free-space check refuses before anything is written.
        {"SD export, disk full", full, QStringLiteral("mkdir -p sd && \"$CLI\" export-sd p.mvx sd"), QStringLiteral("sd"),
         QStringLiteral("Not enough space")},
        {"SD export, read-only", readOnly, QStringLiteral("\"$CLI\" export-sd p.mvx ."), QString(),
         QStringLiteral("Read-only file system")},
    };
    // Each case builds the project again on a new disk, so no fault carries over to the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = onSmallDisk(project, c.fault, c.command);
        EXPECT_EQ(o.code, 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.path)) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.reason)) << o.err.toStdString();
        // Without this, two empty lists would compare equal and the check below would prove
        // nothing.
        EXPECT_FALSE(o.before.isEmpty());
        // The SD export may leave its (empty) output folder; files are as before.
        EXPECT_EQ(o.after.toStdString(), o.before.toStdString());
    }
}

}  // namespace
