/*
 * Turns the calling thread's stack into text: captureStackTrace gets up to 64 return addresses
 * with backtrace, turns them into symbol lines, and passes each line through demangledLine.
 */
#include "app/core/StackTrace.h"

#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>

namespace kestrovin {

namespace {

QString demangledLine(const char* symbol)
{
    // "<object>(<mangled>+<offset>) [<address>]": demangle the part between '(' and '+'.
    const QByteArray line(symbol);
    const qsizetype open = line.indexOf('(');
    const qsizetype plus = line.indexOf('+', open);
    // With no '(' or no name between '(' and '+', the line is kept unchanged.
    if (open < 0 || plus <= open + 1)
        return QString::fromLocal8Bit(line);
    const QByteArray mangled = line.mid(open + 1, plus - open - 1);
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    QString out = QString::fromLocal8Bit(line);
    // A name that fails to demangle keeps its raw line.
    if (status == 0 && demangled) {
        out = QString::fromLocal8Bit(line.left(open + 1)) + QString::fromLocal8Bit(demangled)
            + QString::fromLocal8Bit(line.mid(plus));
    }
    // __cxa_demangle allocates its result with malloc when given no buffer, so free releases it.
    std::free(demangled);
    return out;
}

} // namespace

QString captureStackTrace(int skipFrames)
{
    constexpr int maxFrames = 64;
    void* addresses[maxFrames];
    const int count = ::backtrace(addresses, maxFrames);
    char** symbols = ::backtrace_symbols(addresses, count);
    if (!symbols)
        return {};
    QStringList lines;
    // Starting at 1 drops this function's own frame; skipFrames drops that many more frames after
    // it.
    for (int i = 1 + skipFrames; i < count; ++i)
        lines << demangledLine(symbols[i]);
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace kestrovin
