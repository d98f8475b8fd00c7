#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/TypeScale.h"

#include <QStringList>
#include <QWidget>

class QTextLayout;

namespace kestrovin {

// Text in one role of the type scale and one palette colour. One line cut with an
// ellipsis, or wrapped over as many lines as the width needs, or up to a number of
// lines with the last one cut with an ellipsis. Caption and label texts show
// upper-cased.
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
    // Wraps over at most `lines` lines, the last cut with an ellipsis; 0 for no limit.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    void setAlignment(Qt::Alignment alignment);
    // Shows the text as given, also in the roles that upper-case it, for a sentence set
    // in their font.
    void setKeepsCase(bool keeps);
    const QFont& textFont() const { return m_font; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;
    // The lines as painted at the current width, the last one cut when a line limit
    // leaves text over.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineCount(qreal width) const;
    void layOut(QTextLayout& layout, qreal width) const;
    QString layoutText() const;
    QStringList linesAt(qreal width) const;

    QString m_text;
    TypeRole m_role;
    PaletteSlot m_colorSlot;
    QFont m_font;
    bool m_wordWrap = false;
    int m_maxLines = 0;
    bool m_keepsCase = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace kestrovin
