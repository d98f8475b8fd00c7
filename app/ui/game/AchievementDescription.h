#pragma once

#include "app/ui/shell/AppPalette.h"

#include <QWidget>

namespace kestrovin {

// An achievement's description: at most two lines, the second cut with an ellipsis.
class AchievementDescription : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxLines = 2;

    AchievementDescription(const QString& text, PaletteSlot colorSlot, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColorSlot(PaletteSlot slot);
    const QString& text() const { return m_text; }
    // The lines as painted at the given width.
    QStringList linesAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    PaletteSlot m_colorSlot;
};

} // namespace kestrovin
