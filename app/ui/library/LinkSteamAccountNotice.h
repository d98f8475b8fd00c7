#pragma once

#include <QWidget>

namespace kestrovin {

// Shown instead of the library when no Steam account is known on this computer.
class LinkSteamAccountNotice : public QWidget {
    Q_OBJECT
public:
    static inline const QString heading = QStringLiteral("Link your Steam account");
    static inline const QString explanation =
        QStringLiteral("We couldn't detect a Steam account on this PC. Log into Steam, then reopen the app.");

    explicit LinkSteamAccountNotice(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrovin
