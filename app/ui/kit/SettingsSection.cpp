/*
 * Builds a settings section as a vertical column. A heading row holds the muted caption title and
 * a hairline rule that stretches to the end. Under it sits a rows layout with no spacing, which
 * addRow appends to. HeadingRule paints the theme's border colour and repaints through
 * followTheme.
 */
#include "app/ui/kit/SettingsSection.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovin {

namespace {

// The thin rule that runs from the heading to the end of the line.
class HeadingRule : public QWidget {
public:
    HeadingRule()
    {
        setFixedHeight(1);
        // It expands in width but stays fixed at 1 px tall, so it fills whatever width the heading
        // leaves over.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), paletteOf(this).border);
    }
};

} // namespace

SettingsSection::SettingsSection(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    m_title = new TextLabel(title, TypeRole::caption, &AppPalette::textMuted);
    // A fixed policy keeps the title at its text width, so the rule gets the rest of the line.
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    heading->addWidget(m_title);
    heading->addWidget(new HeadingRule, 1, Qt::AlignVCenter);
    column->addLayout(heading);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    // The rows get no spacing between them, since each row draws its own divider along its bottom.
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
}

void SettingsSection::setTitle(const QString& title)
{
    m_title->setText(title);
}

void SettingsSection::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

} // namespace kestrovin
