/*
 * Builds the top bar. The page title stretches on the left, then comes a fixed 320×36 search box
 * made of an icon, a line edit and a clear button, then the content-update button. The line edit's
 * textEdited feeds the library search through the router. The clear button empties both the field
 * and the query. A HolderWatcher on the query shows the clear button only while the query is
 * non-empty. Location changes set the page title, and theme changes recolour the field.
 */
#include "app/ui/shell/AppTopBar.h"

#include "app/ui/library/LibrarySearchQuery.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/shell/ContentUpdateButton.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/shell/LibrarySearchMove.h"
#include "app/ui/shell/PageTitle.h"
#include "app/ui/shell/SearchClearButton.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/router/Router.h"
#include "engine/state/HolderWatcher.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace kestrovin {

const QString AppTopBar::placeholderText = QStringLiteral("Search your library");

namespace {

// The outlined box around the search icon, field and clear button.
class SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppPalette& palette = paletteOf(this);
        QPainter painter(this);
        // Inset by half a pixel so the 1-pixel pen lands on whole pixels: in the 320×36 box the
        // outline runs from 0.5 to 319.5 across.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillRect(box, palette.surfaceMuted);
        painter.setPen(palette.border);
        painter.drawRect(box);
    }
};

} // namespace

void setSearchFieldText(QLineEdit* field, const QString& text)
{
    // setText is no edit: textEdited stays quiet.
    field->setText(text);
    field->deselect();
    // The cursor goes after the last character: for "hollow" that is position 6.
    field->setCursorPosition(text.size());
}

AppTopBar::AppTopBar(Container& container, Router& router, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_router(&router)
    , m_watcher(new HolderWatcher(container, [this] { refresh(); }, this))
{
    setFixedHeight(barHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 0, 20, 1);
    layout->setSpacing(16);

    m_title = new PageTitle();
    layout->addWidget(m_title, 1);

    m_searchBox = new SearchBox();
    m_searchBox->setFixedSize(320, 36);
    auto* boxLayout = new QHBoxLayout(m_searchBox);
    boxLayout->setContentsMargins(10, 0, 6, 0);
    boxLayout->setSpacing(8);
    boxLayout->addWidget(new IconView(IconRole::search, &AppPalette::textMuted, 16));
    m_field = new QLineEdit();
    m_field->setObjectName(QStringLiteral("librarySearchField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholderText);
    m_field->setFont(typeFont(TypeRole::body));
    // Stops macOS from drawing its focus ring around the borderless field; the box paints its own
    // outline.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    boxLayout->addWidget(m_field, 1);
    m_clear = new SearchClearButton();
    boxLayout->addWidget(m_clear);
    layout->addWidget(m_searchBox);

    m_update = new ContentUpdateButton(container);
    layout->addWidget(m_update);

    // Only the player's edits: a text set by the bar itself neither writes the query
    // nor navigates.
    connect(m_field, &QLineEdit::textEdited, this, &AppTopBar::onSearchChanged);
    connect(m_clear, &QAbstractButton::clicked, this, &AppTopBar::clearSearch);
    connect(&router, &Router::locationChanged, this, [this] { followLocation(); });
    followTheme(this, [this] { applyFieldColors(); });
    applyFieldColors();

    // Fills the field from the stored query through setSearchFieldText, so starting the bar
    // triggers no search and no navigation.
    setSearchFieldText(m_field, container.read(librarySearchQueryProvider));
    followLocation();
    // Sets the clear button's visibility from the current query before any change arrives.
    m_watcher->refreshNow();
}

void AppTopBar::onSearchChanged(const QString& text)
{
    if (m_router)
        searchLibraryFor(*m_container, *m_router, text);
}

void AppTopBar::clearSearch()
{
    // setText is not an edit, so onSearchChanged does not run; the query is cleared directly, two
    // lines down.
    m_field->setText(QString());
    m_field->setCursorPosition(0);
    m_container->notifier(librarySearchQueryProvider).clearLibrarySearch();
}

void AppTopBar::refresh()
{
    m_clear->setVisible(!m_watcher->watch(librarySearchQueryProvider).isEmpty());
}

void AppTopBar::followLocation()
{
    if (m_router)
        m_title->setLocation(m_router->location());
}

void AppTopBar::applyFieldColors()
{
    const AppPalette& palette = paletteOf(this);
    QPalette colors = m_field->palette();
    // The transparent base and window let the SearchBox's own fill show through the field.
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Window, Qt::transparent);
    colors.setColor(QPalette::Text, palette.textPrimary);
    colors.setColor(QPalette::PlaceholderText, palette.textMuted);
    colors.setColor(QPalette::Highlight, palette.accentSoft);
    colors.setColor(QPalette::HighlightedText, palette.textPrimary);
    m_field->setPalette(colors);
}

void AppTopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Draws a 1-pixel line along the bottom row; the layout's bottom margin of 1 keeps the
    // children off it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), paletteOf(this).divider);
}

} // namespace kestrovin
