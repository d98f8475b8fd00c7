/*
 * Builds a modal report form with a category box, a five-line editor and Cancel and Send buttons,
 * and sends its content through a coroutine. Three flags drive the buttons. m_canSend follows
 * whether the trimmed text is non-empty. m_sending blocks Cancel, Escape and window closing while
 * a send runs. m_composing holds back the length cut during input-method composition. sendReport
 * takes a snapshot of the ids, version, category and message, then passes the static send
 * coroutine a QPointer so it can tell whether the dialog was destroyed or closed (m_closed, set in
 * done) before it touches it.
 */
#include "app/ui/game/ReportProblemDialog.h"

#include "app/content/ContentProviders.h"
#include "app/core/AppVersion.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/game/ReportCategoryTexts.h"
#include "app/ui/game/ReportTextLimit.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/TextLabel.h"
#include "engine/state/Container.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovin {

ReportProblemDialog::ReportProblemDialog(Container& container, int appId, QWidget* parent)
    : QDialog(parent)
    , m_container(&container)
    , m_appId(appId)
    , m_categoryBox(new QComboBox(this))
    , m_editor(new QPlainTextEdit(this))
    , m_cancel(new KitButton(QStringLiteral("Cancel"), KitButtonLook::outline, KitButtonSize::regular, this))
    , m_send(new KitButton(QStringLiteral("Send report"), KitButtonLook::primary, KitButtonSize::regular, this))
{
    setModal(true);
    setWindowTitle(QStringLiteral("Report a content problem"));
    setMinimumWidth(460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(new TextLabel(QStringLiteral("Report a content problem"), TypeRole::dialogTitle,
                                    &AppPalette::textPrimary, this));
    layout->addSpacing(6);
    layout->addWidget(new TextLabel(QStringLiteral("Problem type"), TypeRole::caption, &AppPalette::textMuted, this));

    for (ReportCategory category : reportCategoriesInDialogOrder())
        m_categoryBox->addItem(reportCategoryLabel(category), static_cast<int>(category));
    // m_category starts as ReportCategory::other, so the box opens at that category's position in
    // dialog order; if indexOf finds nothing it gives -1 and the box shows no selection.
    m_categoryBox->setCurrentIndex(static_cast<int>(reportCategoriesInDialogOrder().indexOf(m_category)));
    // activated fires only on a user's choice, so the setCurrentIndex in setCategory does not loop
    // back here.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return; // nothing chosen
        // value(index, m_category) keeps the current category when the index is past the list.
        setCategory(reportCategoriesInDialogOrder().value(index, m_category));
    });
    layout->addWidget(m_categoryBox);

    m_editor->setPlaceholderText(QStringLiteral("What's wrong with this game's content? (wrong tag, outdated hint, etc.)"));
    // Tab moves focus to the buttons instead of inserting a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setFont(typeFont(TypeRole::body));
    const int lines = 5;
    // The height fits five body lines, the document margin at top and bottom, and 4 px of frame:
    // e.g. a 20 px line and a 4 px margin give 100 + 8 + 4 = 112 px.
    m_editor->setFixedHeight(static_cast<int>(std::ceil(lines * typeLineHeight(TypeRole::body)))
                             + 2 * static_cast<int>(m_editor->document()->documentMargin()) + 4);
    // The filter watches the editor's input-method events so the limit can wait for a composition
    // to commit.
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &ReportProblemDialog::textChanged);
    layout->addWidget(m_editor);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 8, 0, 0);
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_send);
    layout->addLayout(actions);
    // Clicks are ignored while sending, which backs up the disabled state set by updateActions.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!m_sending)
            reject();
    });
    connect(m_send, &QAbstractButton::clicked, this, &ReportProblemDialog::sendReport);

    // followTheme reapplies the palette on later theme switches, and the direct call sets the
    // current one.
    followTheme(this, [this] { applyPalette(); });
    applyPalette();
    // m_canSend starts false, so Send opens disabled until text is typed.
    updateActions();
}

void ReportProblemDialog::applyPalette()
{
    const AppPalette& colors = paletteOf(this);
    for (QWidget* field : {static_cast<QWidget*>(m_editor), static_cast<QWidget*>(m_categoryBox)}) {
        // Only these roles are the field's own; the rest follow the theme's palette, so
        // no colour of the previous theme stays pinned after a switch.
        QPalette palette;
        palette.setColor(QPalette::Base, colors.background);
        palette.setColor(QPalette::Window, colors.surface);
        palette.setColor(QPalette::Button, colors.surface);
        palette.setColor(QPalette::Text, colors.textPrimary);
        palette.setColor(QPalette::WindowText, colors.textPrimary);
        palette.setColor(QPalette::ButtonText, colors.textPrimary);
        palette.setColor(QPalette::PlaceholderText, colors.textMuted);
        palette.setColor(QPalette::Highlight, colors.accentSoft);
        palette.setColor(QPalette::HighlightedText, colors.textPrimary);
        field->setPalette(palette);
    }
    // Repaints the dialog's own surface and border, which paintEvent reads from the current
    // palette.
    update();
}

void ReportProblemDialog::paintEvent(QPaintEvent*)
{
    const AppPalette& colors = paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.setPen(colors.border);
    // The half-pixel inset puts the 1 px border on pixel centres inside the widget's edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ReportProblemDialog::setCategory(ReportCategory category)
{
    m_category = category;
    const int index = static_cast<int>(reportCategoriesInDialogOrder().indexOf(category));
    // The guard skips a redundant index change when the box already shows the category.
    if (m_categoryBox->currentIndex() != index)
        m_categoryBox->setCurrentIndex(index);
}

bool ReportProblemDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::InputMethod) {
        // A composition in progress is left whole; the limit applies once it commits.
        const auto* input = static_cast<QInputMethodEvent*>(event);
        const bool composing = !input->preeditString().isEmpty();
        // A commit is the step from a non-empty preedit to an empty one.
        const bool committed = m_composing && !composing;
        m_composing = composing;
        if (committed) {
            // The event still reaches the editor first; enforceLimit is queued so that it runs
            // after the committed text has been inserted, not before.
            const bool handled = QDialog::eventFilter(watched, event);
            QMetaObject::invokeMethod(this, &ReportProblemDialog::enforceLimit, Qt::QueuedConnection);
            return handled;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReportProblemDialog::textChanged()
{
    // During composition the text includes the preedit, so the cut waits for the commit.
    if (!m_composing)
        enforceLimit();
    const bool canSend = !m_editor->toPlainText().trimmed().isEmpty();
    // updateActions runs only when sendability flips, not on every keystroke.
    if (canSend != m_canSend) {
        m_canSend = canSend;
        updateActions();
    }
}

void ReportProblemDialog::enforceLimit()
{
    // A queued call can arrive after a new composition has started.
    if (m_composing)
        return;
    const QString text = m_editor->toPlainText();
    const QString kept = cutToGraphemes(text, reportTextLimit);
    // Same size means no grapheme past the limit. For example, at 2000 with 2003 code units whose
    // 2000th grapheme ends at unit 2001, kept is 2001 long and units 2001 to 2003 are removed.
    if (kept.size() == text.size())
        return;
    // Removes the tail in place, so the rest of the text and its undo history stay.
    QTextCursor cursor(m_editor->document());
    // kept is a prefix of the text, so its length is the cut position. The removal raises
    // textChanged again, which then finds nothing to cut.
    cursor.setPosition(static_cast<int>(kept.size()));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void ReportProblemDialog::setSending(bool sending)
{
    m_sending = sending;
    updateActions();
}

void ReportProblemDialog::updateActions()
{
    m_cancel->setEnabled(!m_sending);
    m_send->setEnabled(m_canSend && !m_sending);
    m_send->setBusy(m_sending);
}

void ReportProblemDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape, so it is swallowed while a send runs.
    if (m_sending && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReportProblemDialog::closeEvent(QCloseEvent* event)
{
    // A close from the title bar is refused while sending.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ReportProblemDialog::done(int result)
{
    // m_closed tells a running send that the dialog is finished even when it has not yet been
    // deleted and its QPointer is still valid.
    m_closed = true;
    QDialog::done(result);
}

void ReportProblemDialog::sendReport()
{
    // Stops a second send from repeated clicks or a direct call while one runs.
    if (!m_canSend || m_sending)
        return;
    setSending(true);
    // The values are read now, so the coroutine works on this snapshot and not on later edits.
    const QString steamId = m_container->read(steamIdProvider);
    const QString version = versionLabel(m_container->read(appVersionProvider));
    const QString message = m_editor->toPlainText().trimmed();
    // The parent widget goes along as the window for the toasts, since it can outlive the dialog.
    runButtonAction(QStringLiteral("content"),
                    send(this, parentWidget(), m_container, m_appId, version, reportCategoryWireName(m_category),
                         steamId, message));
}

// Static, taking values by copy and widgets by QPointer, so nothing it holds dangles across its
// suspensions.
QCoro::Task<> ReportProblemDialog::send(QPointer<ReportProblemDialog> self, QPointer<QWidget> window,
                                        Container* container, int appId, QString version, QString category,
                                        QString steamId, QString message)
{
    const std::shared_ptr<ContentSource> source = container->read(contentSourceProvider);
    bool ok = false;
    try {
        ok = co_await source->reportProblem(appId, version, category, steamId, message);
    } catch (...) {
        // Logged by the action's runner; the dialog is ready for another try.
        if (self && !self->m_closed)
            self->setSending(false);
        // After restoring the buttons, the exception is passed on to the runner.
        throw;
    }
    // A dialog deleted or closed during the request gets no update, and the app id is not
    // recorded.
    if (!self || self->m_closed)
        co_return;

    if (!ok) {
        self->setSending(false);
        // The toast shows in the window under the dialog, which stays open.
        showStatusToast(window ? window.data() : self.data(), QStringLiteral("Couldn't send the report. Please try again."), StatusTone::danger);
        co_return;
    }
    // The app id is stored in settings before the dialog closes.
    co_await container->notifier(settingsProvider).addReportedAppId(appId);
    // Checked again, since the settings write is a second suspension.
    if (self && !self->m_closed) {
        self->setSending(false);
        self->accept();
    }
    // The thanks toast goes only to the parent window, because the dialog has just been accepted;
    // without a window nothing shows.
    if (window)
        showStatusToast(window, QStringLiteral("Thanks — your report was sent."), StatusTone::primary);
}

} // namespace kestrovin
