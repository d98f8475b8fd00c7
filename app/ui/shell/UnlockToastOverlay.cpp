#include "app/ui/shell/UnlockToastOverlay.h"

#include "app/sync/backfill/BackfillHolders.h"
#include "app/sync/follow/FocusHolders.h"
#include "app/sync/follow/RunningGameRefresh.h"
#include "app/sync/follow/UnlockToastQueue.h"
#include "app/ui/kit/AnimationController.h"
#include "app/ui/shell/UnlockToastCard.h"
#include "engine/state/Container.h"

#include <QEvent>

namespace kestrovin {

namespace {

using namespace std::chrono_literals;

constexpr int sideRoom = 16;

} // namespace

UnlockToastOverlay::UnlockToastOverlay(Container& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_controller(new AnimationController(3600ms, this))
    , m_card(new UnlockToastCard(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    parent->installEventFilter(this);
    connect(m_controller, &AnimationController::valueChanged, this, &UnlockToastOverlay::followAnimation);
    connect(m_controller, &AnimationController::completed, this, &UnlockToastOverlay::onUnlockToastFinished);

    // None of these values is used: watching them is what keeps them running. The focus
    // is followed from the start, so the first local snapshot can choose the most
    // recently played game before Playing now is ever opened.
    m_refreshLoop = container.listen(runningGameRefreshProvider, [](const std::monostate&) {});
    m_backfill = container.listen(backfillProvider, [](const AsyncValue<int>&) {});
    m_focus = container.listen(focusedGameProvider, [](const std::optional<int>&) {});
    m_queue = container.listen(
        unlockToastQueueProvider, [this](const QList<AchievementRow>&) { showNextUnlockToast(); }, true);
}

UnlockToastOverlay::~UnlockToastOverlay()
{
    m_queue.close();
    m_focus.close();
    m_backfill.close();
    m_refreshLoop.close();
}

void UnlockToastOverlay::showNextUnlockToast()
{
    if (m_current)
        return;
    const QList<AchievementRow> queue = m_container->read(unlockToastQueueProvider);
    if (queue.isEmpty())
        return;
    m_current = queue.first();
    m_card->setRow(*m_current);
    place();
    show();
    raise();
    m_controller->forward(0);
}

void UnlockToastOverlay::onUnlockToastFinished()
{
    if (!m_current)
        return;
    const QString shown = m_current->apiName;
    m_current.reset();
    hide();
    // The row that was shown goes, even when the queue changed under it meanwhile; a
    // queue that did not change says nothing, so the next row is asked for here too.
    m_container->notifier(unlockToastQueueProvider).dequeueUnlockToast(shown);
    showNextUnlockToast();
}

void UnlockToastOverlay::followAnimation(qreal value)
{
    m_card->setTransform(unlockToastTransform(value));
}

void UnlockToastOverlay::place()
{
    const QWidget* area = parentWidget();
    if (!area || !m_current)
        return;
    const QMargins outer = UnlockToastCard::outerMargins();
    const QSize box = m_card->cardSize(area->width() - sideRoom * 2);
    const QRect cardBox(QPoint((area->width() - box.width()) / 2, topOffset), box);
    setGeometry(cardBox.marginsAdded(outer));
    m_card->setGeometry(rect());
}

bool UnlockToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrovin
