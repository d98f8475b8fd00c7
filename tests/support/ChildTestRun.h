#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <utility>

namespace kestrovin::test {

// What a child test program did: whether it ended by itself, crashed, its exit code and
// everything it printed (output and errors merged).
struct ChildTestRun {
    bool ended = false;
    bool crashed = true;
    int exitCode = -1;
    QString output;
};

// Starts this test program again as a child that runs only the tests `filter` names,
// with `variables` added to its environment and its output and errors merged.
inline void startChildTestProgram(QProcess& child, const QString& filter,
                                  const QList<QPair<QString, QString>>& variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
}

// Waits at most `milliseconds` for the child to end and kills one that does not, so that
// a hung child fails its case instead of the whole program. `outputSoFar` is what was
// already read from it; the rest follows.
inline ChildTestRun finishChildTestProgram(QProcess& child, int milliseconds, QString outputSoFar = {})
{
    ChildTestRun run;
    run.output = std::move(outputSoFar);
    run.ended = child.waitForFinished(milliseconds);
    if (!run.ended) {
        child.kill();
        child.waitForFinished();
        run.output += QStringLiteral("(did not end)\n");
    }
    run.output += QString::fromLocal8Bit(child.readAll());
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    return run;
}

} // namespace kestrovin::test
