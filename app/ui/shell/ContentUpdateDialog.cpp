/*
 * Builds the updated-games dialog: a heading and an intro, one ContentUpdateRow per game inside a
 * scroll area, and a primary Close button that accepts. The title comes from gamesUpdatedText with
 * the game count, and serves both as the window title and as the heading. The dialog paints its
 * own surface and a 1-pixel border from the theme palette.
 */
#include "app/ui/shell/ContentUpdateDialog.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/shell/ContentUpdateRow.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrovin {

ContentUpdateDialog::ContentUpdateDialog(QList<UpdatedGame> games, QWidget* parent)
    : QDialog(parent)
    , m_games(std::move(games))
{
    setWindowTitle(title());
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);

    auto* heading = new TextLabel(title(), TypeRole::dialogTitle, &AppPalette::textPrimary);
    layout->addWidget(heading);
    auto* intro = new TextLabel(QStringLiteral("Fresh tags and hints are now available for:"), TypeRole::body,
                                &AppPalette::textSecondary);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (const UpdatedGame& game : std::as_const(m_games)) {
        auto* row = new ContentUpdateRow(game);
        listLayout->addWidget(row);
        m_rows.append(row);
    }
    listLayout->addStretch(1);
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Rows elide long names to their width, so horizontal scrolling is never needed.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // The scroll area makes its widget fill itself; the rows sit on the dialog's surface.
    list->setAutoFillBackground(false);
    // At most ten rows show before scrolling: three games reserve three row heights, and twelve
    // games stop at ten and scroll.
    scroll->setMaximumHeight(ContentUpdateRow::rowHeight * 10);
    scroll->setMinimumHeight(ContentUpdateRow::rowHeight * std::min<qsizetype>(m_games.size(), 10));
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* close = new KitButton(QStringLiteral("Close"), KitButtonLook::primary, KitButtonSize::regular);
    // Accepting emits finished, which settles the wait in the button's running check.
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
    m_close = close;
    layout->addLayout(actions);
    followTheme(this);
}

QString ContentUpdateDialog::title() const
{
    return gamesUpdatedText(m_games.size());
}

void ContentUpdateDialog::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    painter.setPen(palette.border);
    // The half-pixel inset keeps the 1-pixel border on whole pixels inside the rect.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kestrovin
