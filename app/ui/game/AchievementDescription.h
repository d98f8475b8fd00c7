#pragma once

#include "app/ui/kit/AppPalette.h"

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
    QStringList layOutLines(int width) const;
    int lineCountAt(int width) const;
    qreal naturalWidth() const;

    QString m_text;
    PaletteSlot m_colorSlot;
    // A list lays its rows out at several widths, asking each row more than once per
    // pass: the text's one-line width and the lines at the last width asked are kept.
    mutable qreal m_naturalWidth = -1;
    mutable int m_cachedWidth = -1;
    mutable QStringList m_cachedLines;
};

} // namespace kestrovin
