#pragma once

#include "app/ui/shell/AppPalette.h"
#include "app/ui/shell/TypeScale.h"

#include <QWidget>

class QTextLayout;

namespace kestrovin {

// Text in one role of the type scale and one palette colour. One line cut with an
// ellipsis, or wrapped over as many lines as the width needs. Caption and label texts
// show upper-cased.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    TextLabel(const QString& text, TypeRole role, PaletteSlot colorSlot, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // The text as painted (upper-cased for caption and label).
    QString shownText() const;
    void setColorSlot(PaletteSlot slot);
    PaletteSlot colorSlot() const { return m_colorSlot; }
    void setWordWrap(bool wrap);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineCount(qreal width) const;
    void layOut(QTextLayout& layout, qreal width) const;

    QString m_text;
    TypeRole m_role;
    PaletteSlot m_colorSlot;
    QFont m_font;
    bool m_wordWrap = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace kestrovin
