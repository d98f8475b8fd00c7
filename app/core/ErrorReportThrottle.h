#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

namespace kestrovin {

// Lets one report per message text through in any 300 s. The key is the text alone:
// the same text with another error object within the window is still refused.
class ErrorReportThrottle {
public:
    static constexpr qint64 windowMicros = 300'000'000;

    static ErrorReportThrottle& instance();

    // Prunes texts accepted 300 s or more before nowMicros, then accepts the text when it
    // is not (or no longer) held and remembers it with nowMicros.
    bool acceptReport(const QString& message, qint64 nowMicros);

private:
    QMutex m_mutex; // workers log too
    QHash<QString, qint64> m_acceptedAt;
};

} // namespace kestrovin
