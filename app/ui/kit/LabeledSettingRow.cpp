/*
 * Builds a settings row whose content is one horizontal layout: a stretching column of title over
 * subtitle, then the optional trailing control. The finished layout is handed to SettingsRow
 * through setContent. The setters change the label texts in place.
 */
#include "app/ui/kit/LabeledSettingRow.h"

#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrovin {

// The base gets no content here; it is given once it has been built, at the end of the
// constructor.
LabeledSettingRow::LabeledSettingRow(const QString& title, const QString& subtitle, QWidget* trailing,
                                     std::function<void()> onTap, QWidget* parent)
    : SettingsRow(nullptr, std::move(onTap), parent)
    , m_trailing(trailing)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TextLabel(title, TypeRole::rowTitle, &AppPalette::textPrimary);
    m_title->setWordWrap(true);
    m_subtitle = new TextLabel(subtitle, TypeRole::body, &AppPalette::textMuted);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Stretch 1 gives the texts all the free width, so the trailing control sits at the end of the
    // row.
    row->addLayout(texts, 1);
    // A null trailing widget leaves the texts alone in the row.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    setContent(content);
}

void LabeledSettingRow::setTitle(const QString& title)
{
    m_title->setText(title);
}

void LabeledSettingRow::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

} // namespace kestrovin
