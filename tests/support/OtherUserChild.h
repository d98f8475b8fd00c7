#pragma once

#include "tests/support/ChildTestRun.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <ftw.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovin::test {

// Root reads and writes every file whatever its mode, so a case about a file or folder
// this user may not read runs, under root, in a child of its test program that has
// become another user ("nobody"). The child is started as root and becomes that user
// itself, so the test program need not lie where that user may reach it.
inline constexpr uid_t otherTestUserId = 65534;

inline constexpr const char* otherUserRootVariable = "KESTROVIN_TEST_OTHER_USER_ROOT";

// True in the child started by runAsOtherUser, before and after it became that user.
inline bool inOtherUserChild()
{
    return !qEnvironmentVariableIsEmpty(otherUserRootVariable);
}

// The child's side: hands its temporary folders (the test main's HOME among them) to
// the other user and becomes it. False, with errno set, when any step failed.
inline bool becomeOtherUser()
{
    const QByteArray root = QFile::encodeName(qEnvironmentVariable(otherUserRootVariable));
    const auto handOver = [](const char* path, const struct stat*, int, FTW*) {
        return ::lchown(path, otherTestUserId, otherTestUserId);
    };
    return !root.isEmpty() && ::nftw(root.constData(), handOver, 16, FTW_PHYS) == 0 && ::setgroups(0, nullptr) == 0
        && ::setresgid(otherTestUserId, otherTestUserId, otherTestUserId) == 0
        && ::setresuid(otherTestUserId, otherTestUserId, otherTestUserId) == 0
        // Becoming another user makes a process undumpable; the sanitizers' reports
        // read their own process.
        && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// The parent's side: runs the tests `filter` names in a child whose temporary folders go
// in a folder of their own, with `variables` added to its environment. The child
// checks for leaks no more: the other user may not read what the leak check reads.
inline ChildTestRun runAsOtherUser(const QString& filter, QList<QPair<QString, QString>> variables = {},
                                   int milliseconds = 60'000)
{
    QTemporaryDir temporaryRoot;
    if (!temporaryRoot.isValid())
        return {false, false, -1, QStringLiteral("no temporary folder for the child\n")};
    variables.append({QString::fromLatin1(otherUserRootVariable), temporaryRoot.path()});
    variables.append({QStringLiteral("TMPDIR"), temporaryRoot.path()});
    variables.append({QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")});
    QProcess child;
    startChildTestProgram(child, filter, variables);
    return finishChildTestProgram(child, milliseconds);
}

} // namespace kestrovin::test
