#pragma once
// Arguments for unshare(1) to run a shell in a private mount namespace.
// Root needs no user namespace, and cannot make one inside a chroot
// (a freshly set-up build root is one); others map themselves to root.
#include <QStringList>
#include <unistd.h>

inline QStringList private_mount_shell(const QString& script)
{
    return {geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
            script};
}
