#pragma once

#include <QWidget>

namespace kestrovin {

class TextLabel;

// A small check in `success` and a note in small muted mono letters.
class CoverageRequestedNote : public QWidget {
    Q_OBJECT

public:
    explicit CoverageRequestedNote(const QString& text, QWidget* parent = nullptr);

    TextLabel* label() const { return m_label; }

private:
    TextLabel* m_label;
};

} // namespace kestrovin
