#pragma once

#include "app/ui/kit/SettingsRow.h"

class QHBoxLayout;

namespace kestrovin {

class TextLabel;

// A settings row of a title (row-title style) over a muted subtitle (body style),
// taking the free width, and a trailing control at the end.
class LabeledSettingRow : public SettingsRow {
    Q_OBJECT
public:
    LabeledSettingRow(const QString& title, const QString& subtitle, QWidget* trailing,
                      std::function<void()> onTap = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    TextLabel* titleLabel() const { return m_title; }
    TextLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* trailing() const { return m_trailing; }

private:
    TextLabel* m_title = nullptr;
    TextLabel* m_subtitle = nullptr;
    QWidget* m_trailing = nullptr;
};

} // namespace kestrovin
