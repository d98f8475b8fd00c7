/*
 * Builds the fixed notices that the playing-now page swaps in: no game in focus, a failed load, a
 * game without achievements, the local-source strip, the all-filtered line and the perfect-game
 * panel. The full-page notices share centredColumn, which puts an icon, a title and a wrapped body
 * between two equal stretches, so the group sits in the middle of the page at most 460 px wide.
 * The two TexturedPanel notices build a parentless content widget and hand it over with setContent
 * instead. Callbacks passed to constructors are moved into click handlers, and an empty one makes
 * its button do nothing.
 */
#include "app/ui/game/PlayingNowNotices.h"

#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/ui/game/LoadErrorMessage.h"
#include "app/ui/kit/AppNavigation.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/BoundedWidgetItem.h"
#include "app/ui/kit/IconView.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovin {

namespace {

// Wrapping lets a long body break over several lines inside the column, and AlignTop keeps a short
// text at the top of its label when the layout gives it more height. The label has no parent until
// a layout takes it.
TextLabel* centred(const QString& text, TypeRole role, PaletteSlot slot)
{
    auto* label = new TextLabel(text, role, slot);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A centred column of at most 460 px in the middle of the widget.
QVBoxLayout* centredColumn(QWidget* owner)
{
    auto* outer = new QVBoxLayout(owner);
    // These margins keep the column off the page edges even when both stretches shrink to nothing
    // on a small page.
    outer->setContentsMargins(32, 48, 32, 48);
    // This stretch and the one added after the box share the spare height equally, which centres
    // the column vertically.
    outer->addStretch(1);
    // The box carries the 460 px cap, so a wide page widens only the stretches and margins, never
    // the text lines.
    auto* box = new QWidget(owner);
    box->setMaximumWidth(460);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Measured at the column's own width, not the page's, so its texts get all their lines.
    BoundedWidgetItem::add(outer, box, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return column;
}

} // namespace

NoGameInFocus::NoGameInFocus(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noGameInFocus"));
    QVBoxLayout* column = centredColumn(this);
    column->addWidget(new IconView(IconRole::playing, &AppPalette::textMuted, 36), 0, Qt::AlignHCenter);
    column->addWidget(centred(QStringLiteral("No game in focus"), TypeRole::dialogTitle, &AppPalette::textPrimary));
    column->addWidget(centred(QStringLiteral("Launch a game in Steam, or pick one from your library to plan it."),
                              TypeRole::body, &AppPalette::textMuted));
    m_button = new KitButton(QStringLiteral("Open library"), KitButtonLook::primary);
    column->addSpacing(8);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    // The connection uses this notice as its context, so it is dropped when the notice is
    // destroyed and the lambda never runs on a deleted widget.
    connect(m_button, &QAbstractButton::clicked, this, [this] { popToLibraryRoot(this); });
}

AchievementLoadError::AchievementLoadError(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("achievementLoadError"));
    QVBoxLayout* column = centredColumn(this);
    m_icon = new IconView(IconRole::alert, &AppPalette::warning, 36);
    // The title and message start empty and stay blank until setError fills them.
    m_title = centred(QString(), TypeRole::dialogTitle, &AppPalette::textPrimary);
    m_message = centred(QString(), TypeRole::body, &AppPalette::textMuted);
    m_retry = new KitButton(QStringLiteral("Retry"), KitButtonLook::primary);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(8);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    // An empty onRetry is still accepted: the check turns the click into a no-op rather than
    // calling an empty std::function.
    connect(m_retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
}

void AchievementLoadError::setError(const std::exception_ptr& error)
{
    // The private-profile case gets a lock icon and its own title, and any other error gets the
    // alert icon back. Because every call sets the icon, the title and the message, one widget can
    // be reused for errors that follow one another.
    const bool notPublic = isProfileNotPublic(error);
    m_icon->setIconRole(notPublic ? IconRole::lock : IconRole::alert);
    m_title->setText(notPublic ? QStringLiteral("Your Steam profile is private") : QStringLiteral("Couldn't load achievements"));
    m_message->setText(loadErrorMessage(error));
}

NoAchievementsNotice::NoAchievementsNotice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noAchievementsNotice"));
    QVBoxLayout* column = centredColumn(this);
    column->addWidget(new IconView(IconRole::info, &AppPalette::textMuted, 36), 0, Qt::AlignHCenter);
    // This title uses the caption role, unlike the dialogTitle role of the other full-page
    // notices.
    column->addWidget(centred(QStringLiteral("No achievements"), TypeRole::caption, &AppPalette::textPrimary));
    column->addWidget(centred(QStringLiteral("This game has no achievements on Steam, so there's nothing to track here."),
                              TypeRole::body, &AppPalette::textMuted));
}

LocalSourceNotice::LocalSourceNotice(QWidget* parent)
    : TexturedPanel(&AppPalette::warningBackground, parent)
{
    setObjectName(QStringLiteral("localSourceNotice"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    // With AlignTop the icon stays beside the first line of text when the text wraps.
    row->addWidget(new IconView(IconRole::info, &AppPalette::warning, 16), 0, Qt::AlignTop);
    auto* text = new TextLabel(QStringLiteral("Read from Steam's files on this PC \u2014 this is the state Steam last cached "
                                              "here, so a recent unlock may be missing."),
                               TypeRole::small, &AppPalette::warning);
    text->setWordWrap(true);
    // Stretch 1 gives the text all the width the icon leaves, which is what lets it wrap instead
    // of widening the strip.
    row->addWidget(text, 1);
    setContent(content);
}

AllFilteredNotice::AllFilteredNotice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("allFilteredNotice"));
    auto* layout = new QVBoxLayout(this);
    // A single wrapped line with 24 px above and below, without the centred column or its 460 px
    // cap.
    layout->setContentsMargins(0, 24, 0, 24);
    layout->addWidget(centred(QStringLiteral("Everything is filtered out \u2014 tap a chip above to show it."), TypeRole::body,
                              &AppPalette::textMuted));
}

PerfectGamePanel::PerfectGamePanel(std::function<void()> onToggle, QWidget* parent)
    : TexturedPanel(&AppPalette::surface, parent)
{
    setObjectName(QStringLiteral("perfectGamePanel"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addWidget(new IconView(perfectGameIcon, &AppPalette::success, 36), 0, Qt::AlignHCenter);
    column->addWidget(centred(QStringLiteral("Perfect Game"), TypeRole::dialogTitle, &AppPalette::textPrimary));
    column->addWidget(centred(QStringLiteral("Every achievement in this game is unlocked. Nothing left to hunt \u2014 enjoy "
                                             "the platinum."),
                              TypeRole::body, &AppPalette::textMuted));
    m_cardSlot = new QWidget;
    // The minimum height keeps room for the card before setCard is called. Expanding lets the card
    // span the full width of the column.
    m_cardSlot->setMinimumHeight(120);
    m_cardSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* slotLayout = new QVBoxLayout(m_cardSlot);
    // With zero margins, whatever goes in fills the slot exactly.
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cardSlot);
    m_toggle = new KitButton(QString(), KitButtonLook::ghost, KitButtonSize::small);
    column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    connect(m_toggle, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle)
            onToggle();
    });
    setContent(content);
    // Called once here so the toggle has its text and icon from the start; the button is created
    // with empty text.
    setShowing(false);
}

// Only the button's label and icon change here; nothing is shown or hidden by this call, and the
// click goes to onToggle.
void PerfectGamePanel::setShowing(bool showing)
{
    m_showing = showing;
    m_toggle->setText(showing ? QStringLiteral("HIDE ACHIEVEMENTS") : QStringLiteral("SHOW ACHIEVEMENTS"));
    // The eye that would show the list, or the crossed-out one that hides it.
    m_toggle->setIconRole(showing ? IconRole::eyeOff : IconRole::eye);
}

void PerfectGamePanel::setCard(QWidget* card)
{
    // Each call appends to the slot's layout, so a second card goes below the first rather than
    // replacing it.
    m_cardSlot->layout()->addWidget(card);
}

void PerfectGamePanel::paintEvent(QPaintEvent* event)
{
    // A success-tinted panel: the grain in the surface colour, a success wash and border.
    TexturedPanel::paintEvent(event);
    QPainter painter(this);
    QColor wash = paletteOf(this).success;
    // At 6% alpha the wash tints the base paint without covering the grain painted just before it.
    wash.setAlphaF(0.06);
    painter.fillRect(rect(), wash);
    QColor border = paletteOf(this).success;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    // The half-pixel inset puts the 1 px pen on whole pixels inside the widget, rather than
    // splitting it across the edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kestrovin
