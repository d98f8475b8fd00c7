#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kestrovin {

class TextLabel;

// A column stretched to the width: a heading (the title upper-cased in the caption
// style, then a rule to the end of the line) and the section's rows under it.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    TextLabel* titleLabel() const { return m_title; }
    void addRow(QWidget* row);
    QVBoxLayout* rowsLayout() const { return m_rows; }

private:
    TextLabel* m_title = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace kestrovin
