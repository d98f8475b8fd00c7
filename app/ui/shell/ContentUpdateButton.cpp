/*
 * Runs the content-update check behind the top bar's button as coroutines. A press starts
 * runContentUpdateCheck through runButtonAction unless the button is busy. The check sets busy and
 * awaits findContentUpdates. It then shows a failure or up-to-date toast, or opens the updates
 * dialog and waits for it to close, and at the end clears busy. The button is held as a QPointer
 * throughout, and each step after an await checks that it still exists. At construction a first
 * refresh of the content source runs unattended.
 */
#include "app/ui/shell/ContentUpdateButton.h"

#include "app/content/ContentProviders.h"
#include "app/content/ContentSource.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/shell/ContentUpdateCheck.h"
#include "app/ui/shell/ContentUpdateDialog.h"
#include "app/ui/kit/StatusToast.h"
#include "engine/state/Container.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace kestrovin {

const QString ContentUpdateButton::tooltipText = QStringLiteral("Check for content updates");
const QString ContentUpdateButton::upToDateText = QStringLiteral("Content is up to date");
const QString ContentUpdateButton::failedText = QStringLiteral("Couldn't check for updates. Try again.");

namespace {

// The index present at start becomes the baseline of later checks; what this first
// refresh answers, or how it fails, matters to nobody.
QCoro::Task<> primeContentIndex(std::shared_ptr<ContentSource> source)
{
    try {
        auto refreshing = source->refreshOutcome();
        co_await std::move(refreshing);
    } catch (...) {
    }
}

// Completes when the dialog finishes, or when it goes without finishing.
QFuture<void> dialogClosed(ContentUpdateDialog* dialog)
{
    // Shared so both connections settle the same promise; each lambda copy keeps it alive until
    // the last one goes.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The guard makes the second signal a no-op, for example destroyed arriving after finished
    // once WA_DeleteOnClose deletes the dialog.
    const auto settle = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, settle);
    QObject::connect(dialog, &QObject::destroyed, settle);
    return promise->future();
}

QCoro::Task<> showUpdatedGames(QPointer<ContentUpdateButton> button, QList<UpdatedGame> games)
{
    auto* dialog = new ContentUpdateDialog(std::move(games), button->window());
    // Deleted when closed, which turns the button's QPointer to the dialog null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    button->setOpenDialog(dialog);
    QFuture<void> closed = dialogClosed(dialog);
    dialog->open();
    co_await closed;
}

QCoro::Task<> runContentUpdateCheck(QPointer<ContentUpdateButton> button)
{
    // A press while busy also stops here, so at most one check runs at a time.
    if (!button || button->isBusy())
        co_return;
    button->setBusy(true);
    Container* container = &button->container();
    const std::shared_ptr<ContentSource> source = container->read(contentSourceProvider);
    // Arguments are named first: temporaries inside a co_await expression are not safe
    // with every compiler.
    std::function<bool()> stillShown = [button] { return !button.isNull(); };
    try {
        auto finding = findContentUpdates(container, source, stillShown);
        const std::optional<ContentUpdateFindings> findings = co_await std::move(finding);
        // Findings are missing only when stillShown said false, so in both cases the button is
        // gone: nothing is shown, and busy needs no reset.
        if (!findings || !button)
            co_return;
        switch (findings->verdict) {
        case ContentUpdateFindings::Verdict::unknown:
            showStatusToast(button, ContentUpdateButton::failedText, StatusTone::danger);
            break;
        case ContentUpdateFindings::Verdict::upToDate:
            showStatusToast(button, ContentUpdateButton::upToDateText, StatusTone::success);
            break;
        case ContentUpdateFindings::Verdict::updated: {
            // Waiting on the dialog keeps the button busy until the dialog closes, so presses in
            // the meantime are ignored.
            auto showing = showUpdatedGames(button, findings->games);
            co_await std::move(showing);
            break;
        }
        }
    } catch (...) {
        // Told to the player, not to the log.
        if (button)
            showStatusToast(button, ContentUpdateButton::failedText, StatusTone::danger);
    }
    // Reached after every outcome while the button still exists, a caught failure included.
    if (button)
        button->setBusy(false);
}

} // namespace

ContentUpdateButton::ContentUpdateButton(Container& container, QWidget* parent)
    : KitButton(QString(), KitButtonLook::ghost, KitButtonSize::small, parent)
    , m_container(&container)
{
    setIconRole(IconRole::refresh);
    setToolTip(tooltipText);
    setAccessibleName(tooltipText);
    connect(this, &QAbstractButton::clicked, this, &ContentUpdateButton::checkForContentUpdates);
    // Started and never awaited: its answer is discarded and its failures are swallowed inside it.
    primeContentIndex(container.read(contentSourceProvider));
}

void ContentUpdateButton::checkForContentUpdates()
{
    // The coroutine checks busy too; this check avoids creating it at all.
    if (isBusy())
        return;
    runButtonAction(QStringLiteral("[content] update check"), runContentUpdateCheck(QPointer<ContentUpdateButton>(this)));
}

} // namespace kestrovin
