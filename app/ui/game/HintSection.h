#pragma once

#include <QWidget>

namespace kestrovin {

class TextLabel;

// A caption in small muted mono letters over a wrapped text.
class HintSection : public QWidget {
    Q_OBJECT

public:
    HintSection(const QString& caption, const QString& text, QWidget* parent = nullptr);

    TextLabel* captionLabel() const { return m_caption; }
    TextLabel* textLabel() const { return m_text; }

private:
    TextLabel* m_caption;
    TextLabel* m_text;
};

} // namespace kestrovin
