#pragma once

#include <QWidget>

namespace kestrovin {

// The local day an achievement was unlocked, "5 MAR", in small muted mono text.
class UnlockDateChip : public QWidget {
    Q_OBJECT

public:
    explicit UnlockDateChip(qint64 unlockTime, QWidget* parent = nullptr);

    void setUnlockTime(qint64 unlockTime);
    const QString& text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace kestrovin
