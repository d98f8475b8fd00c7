#pragma once

#include "engine/canvas/ParagraphStyle.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace kestrovin {

// One line of a laid-out paragraph, in the paragraph's coordinates.
struct ParagraphLine {
    QString text;
    // The line's box: full paragraph width, one line-height high.
    QRectF box;
    // Where the glyphs start (after alignment) and how wide they are, letter spacing included.
    qreal left = 0;
    qreal width = 0;
    qreal baseline = 0;
};

// A paragraph set by layoutParagraph, ready to paint as often as needed, from any one
// thread at a time.
class Paragraph {
public:
    Paragraph() = default;

    const QList<ParagraphLine>& lines() const { return m_lines; }
    const QFont& font() const { return m_font; }
    const ParagraphStyle& style() const { return m_style; }
    // The width the paragraph was laid out at.
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    // The widest line's glyph width.
    qreal longestLine() const;
    // True when the text needed more than maxLines lines and the last one was cut.
    bool didExceedMaxLines() const { return m_exceeded; }

    // Paints the paragraph with its top-left corner at `topLeft`, in the style's colour.
    void paint(QPainter& painter, QPointF topLeft) const;

private:
    friend Paragraph layoutParagraph(const QString& text, qreal maxWidth, const ParagraphStyle& style);

    ParagraphStyle m_style;
    QFont m_font;
    QList<ParagraphLine> m_lines;
    std::vector<std::shared_ptr<QTextLayout>> m_layouts; // one per line, positioned
    qreal m_width = 0;
    qreal m_height = 0;
    bool m_exceeded = false;
};

// The font a paragraph of this style is set in: exactly style.pixelSize pixels high,
// fractional sizes included.
QFont paragraphFont(const ParagraphStyle& style);

// Sets `text` at `maxWidth`, breaking at word boundaries (inside a word only when the
// word alone is wider than a line). When more than style.maxLines lines are needed, the
// last kept line is cut grapheme by grapheme until it and "…" fit in maxWidth.
Paragraph layoutParagraph(const QString& text, qreal maxWidth, const ParagraphStyle& style);

} // namespace kestrovin
