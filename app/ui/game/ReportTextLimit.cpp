#include "app/ui/game/ReportTextLimit.h"

#include <QTextBoundaryFinder>

namespace kestrovin {

QString cutToGraphemes(const QString& text, int limit)
{
    // At most one code unit per grapheme is the common case; a text no longer than the
    // limit in code units cannot hold more graphemes than that.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit) {
            const qsizetype end = finder.position();
            return end < text.size() ? text.left(end) : text;
        }
    }
    return text;
}

} // namespace kestrovin
