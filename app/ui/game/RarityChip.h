#pragma once

#include <QWidget>

#include <optional>

namespace kestrovin {

// The share of players who have the achievement, "12.3%", in large mono text, muted
// for an unlocked row. Without a percent it is hidden and takes no space.
class RarityChip : public QWidget {
    Q_OBJECT

public:
    RarityChip(std::optional<double> percent, bool unlocked, QWidget* parent = nullptr);

    void setValues(std::optional<double> percent, bool unlocked);
    const QString& text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont chipFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_percent;
    bool m_unlocked = false;
    QString m_text;
};

} // namespace kestrovin
