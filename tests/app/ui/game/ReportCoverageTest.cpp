/*
 * Tests for the report-problem dialog and the coverage-request controls of a game page. Each test
 * builds a Container from contentOverrides, which puts in a GatedSource (or a real ContentClient),
 * a fixed steam id, a fixed app version and a hints flag that hintsSwitch drives. GatedSource
 * records every post and holds each one open on a QPromise until the test calls answer, so a test
 * can check the in-flight state before it settles the outcome. The ReportDialog fixture opens the
 * dialog by clicking the button. Coverage places both controls in one column of a Window.
 * ReportDialogTheme embeds the button in a RootApp inside an EngineView and reads rendered pixels.
 */
#include "app/content/ContentClient.h"
#include "app/content/ContentProviders.h"
#include "app/core/AppLog.h"
#include "app/core/AppVersion.h"
#include "app/core/SettingsNotifier.h"
#include "app/steam/local/SteamInstallationHolders.h"
#include "app/ui/game/CoverageRequestButton.h"
#include "app/ui/game/CoverageRequestedNote.h"
#include "app/ui/game/ReportProblemButton.h"
#include "app/ui/game/ReportProblemDialog.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/kit/ToastLayer.h"
#include "app/ui/shell/RootApp.h"
#include "engine/http/HttpClient.h"
#include "engine/state/Container.h"
#include "engine/view/EngineView.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FakeSystemAppearance.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QImage>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::FakeHttpAnswer;
using kestrovin::test::FakeHttpServer;
using kestrovin::test::spinUntil;

namespace {

// A switch for the hint flag of every game: none, true or false.
class HintsSwitch : public Notifier<std::optional<bool>> {
public:
    // Hints start unknown until a test calls set, and every test sets them before it builds any
    // control.
    std::optional<bool> build(Ref) override { return std::nullopt; }
    // The family in contentOverrides watches this notifier, so a change made here reaches every
    // game's hint value.
    void set(std::optional<bool> value) { setState(value); }
};
// One provider is shared by all tests, and each test sets its value in its own Container.
const NotifierProvider<HintsSwitch> hintsSwitch;

// Arguments of one reportProblem call, kept so a test can check what would be sent.
struct SentReport {
    int appId;
    QString version;
    QString category;
    QString steamId;
    QString message;
};

// A content source whose posts the test answers.
class GatedSource final : public ContentSource {
public:
    // One entry per reportProblem call, in call order.
    std::vector<SentReport> reports;
    // App id and steam id of each requestUpdate call, recorded even when throws is set.
    std::vector<std::pair<int, QString>> requests;
    // One started promise per pending post; answer settles only the newest.
    std::vector<std::shared_ptr<QPromise<bool>>> answers;
    // When true, requestUpdate returns a task that fails instead of one that waits for answer.
    bool throws = false;

    // Reads yield nothing; only the two posts matter to these tests.
    QCoro::Task<std::optional<ContentIndex>> fetchIndex() override { co_return std::nullopt; }
    QCoro::Task<std::optional<GameContent>> fetchGameContent(int) override { co_return std::nullopt; }
    QCoro::Task<ContentRefreshOutcome> refreshOutcome() override { co_return ContentRefreshOutcome(); }
    QCoro::Task<bool> reportProblem(int appId, QString version, QString category, QString steamId,
                                    QString message) override
    {
        // The report is recorded before the task is made, so it is visible as soon as the click
        // returns, while the post is still pending.
        reports.push_back(SentReport{appId, version, category, steamId, message});
        // The returned task finishes only when answer is called, and it yields the bool passed to
        // answer.
        return answerLater(nextAnswer());
    }
    QCoro::Task<bool> requestUpdate(int appId, QString steamId) override
    {
        requests.emplace_back(appId, steamId);
        // The call is already in requests before the failure, so the attempt still counts.
        if (throws)
            return failing();
        return answerLater(nextAnswer());
    }
    // Needs at least one pending post; it finishes the newest one with ok, and any earlier promise
    // stays open.
    void answer(bool ok)
    {
        auto promise = answers.back();
        promise->addResult(ok);
        promise->finish();
    }

private:
    // The promise is started before its future is handed out and is kept in answers so that answer
    // can finish it later; the shared_ptr keeps it alive until then.
    QFuture<bool> nextAnswer()
    {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        answers.push_back(promise);
        return promise->future();
    }
    // Turns the QFuture into a Task whose result is the bool given to answer.
    static QCoro::Task<bool> answerLater(QFuture<bool> future) { co_return co_await future; }
    // The co_return makes this a coroutine, so the exception travels in the task to whoever awaits
    // it rather than leaving requestUpdate.
    static QCoro::Task<bool> failing()
    {
        throw std::runtime_error("source broke");
        co_return false;
    }
};

// Overrides for every container here: the given source and steam id, and version "1.4.0" with
// build "77", which a report carries as "1.4.0+77" (see the first dialog test).
Overrides contentOverrides(std::shared_ptr<ContentSource> source, QString steamId)
{
    Overrides overrides;
    overrides.add(contentSourceProvider, ValueProvider<std::shared_ptr<ContentSource>>([source](Ref) { return source; }));
    overrides.add(steamIdProvider, ValueProvider<QString>([steamId](Ref) { return steamId; }));
    overrides.add(appVersionProvider, ValueProvider<AppVersion>([](Ref) {
        return AppVersion{QStringLiteral("1.4.0"), QStringLiteral("77")};
    }));
    // The int app id is ignored, so every game reads the same value; watching hintsSwitch
    // recomputes it when the switch changes.
    overrides.addFamily(gameHasHintsProvider, ValueFamily<std::optional<bool>>([](Ref ref, int) {
        return ref.watch(hintsSwitch);
    }));
    return overrides;
}

// A window with a toast layer, like the app's root.
class Window {
public:
    // The ToastLayer is a child of root, so ToastLayer::of(&root) finds it; root is shown so that
    // isVisible checks on its children can pass.
    Window()
    {
        root.resize(900, 700);
        new ToastLayer(&root);
        root.show();
    }
    // Messages of the current toasts, in the layer's order.
    QStringList toasts() const
    {
        QStringList texts;
        for (StatusToast* toast : ToastLayer::of(&root)->toasts())
            texts << toast->message();
        return texts;
    }
    QList<StatusTone> tones() const
    {
        QList<StatusTone> tones;
        for (StatusToast* toast : ToastLayer::of(&root)->toasts())
            tones << toast->tone();
        return tones;
    }
    QWidget root;
};

} // namespace

// Hints are on, so the report button shows. The constructor clicks it, and m_dialog is a QPointer
// that turns null if the dialog is deleted, which later checks allow for.
class ReportDialog : public ::testing::Test {
protected:
    ReportDialog()
    {
        m_container.notifier(hintsSwitch).set(true);
        m_button = new ReportProblemButton(m_container, 570, &m_window.root);
        m_button->show();
        // Events are drained before the click so the button is laid out and can receive it.
        test::drainEvents();
        QTest::mouseClick(m_button->button(), Qt::LeftButton);
        test::drainEvents();
        m_dialog = m_button->dialog();
    }

    std::shared_ptr<GatedSource> m_source = std::make_shared<GatedSource>();
    // Members are built in declaration order, so m_source exists when the overrides capture it;
    // m_window comes before m_button, which is parented to its root.
    Container m_container{contentOverrides(m_source, QStringLiteral("76561198000000001"))};
    Window m_window;
    ReportProblemButton* m_button = nullptr;
    QPointer<ReportProblemDialog> m_dialog;
};

TEST_F(ReportDialog, OpensModalAndSendsTheTrimmedTextWithItsWireName)
{
    ASSERT_TRUE(m_dialog);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_dialog->isModal());
    // A new dialog starts on "Other" and cannot send with empty text.
    EXPECT_EQ(m_dialog->categoryBox()->currentText(), QStringLiteral("Other"));
    EXPECT_FALSE(m_dialog->sendButton()->isEnabled());

    m_dialog->editor()->setPlainText(QStringLiteral("    "));
    EXPECT_FALSE(m_dialog->sendButton()->isEnabled()) << "spaces alone cannot be sent";
    m_dialog->editor()->setPlainText(QStringLiteral(" a "));
    EXPECT_TRUE(m_dialog->sendButton()->isEnabled());
    m_dialog->categoryBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt raises only on user choice, so it is
    // emitted by hand to act like a user picking index 1.
    emit m_dialog->categoryBox()->activated(1);
    EXPECT_EQ(m_dialog->category(), ReportCategory::wrongHint);

    // The report is recorded at once because reportProblem stores it before it waits for an
    // answer.
    QTest::mouseClick(m_dialog->sendButton(), Qt::LeftButton);
    ASSERT_EQ(m_source->reports.size(), 1u);
    const SentReport& sent = m_source->reports[0];
    EXPECT_EQ(sent.appId, 570);
    // " a " reaches the source trimmed to "a".
    EXPECT_EQ(sent.message, QStringLiteral("a"));
    EXPECT_EQ(sent.category, QStringLiteral("wrong_hint"));
    EXPECT_EQ(sent.version, QStringLiteral("1.4.0+77"));
    EXPECT_EQ(sent.steamId, QStringLiteral("76561198000000001"));

    // Sending: no cancel, no escape, a busy send button.
    EXPECT_TRUE(m_dialog->isSending());
    EXPECT_FALSE(m_dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(m_dialog->sendButton()->isEnabled());
    EXPECT_TRUE(m_dialog->sendButton()->isBusy());
    // Escape is ignored while a send is pending.
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());

    // Settling with true closes the dialog, shows a primary toast in the accent color and adds 570
    // to reportedAppIds.
    m_source->answer(true);
    // Either outcome counts: the dialog was deleted or it is hidden.
    ASSERT_TRUE(spinUntil([&] { return !m_dialog || !m_dialog->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return !m_window.toasts().isEmpty(); }));
    EXPECT_EQ(m_window.toasts(), QStringList{QStringLiteral("Thanks — your report was sent.")});
    EXPECT_EQ(m_window.tones(), QList<StatusTone>{StatusTone::primary});
    EXPECT_EQ(ToastLayer::of(&m_window.root)->toasts().front()->textColor(), paletteOf(&m_window.root).accent);
    EXPECT_EQ(m_container.read(settingsProvider).reportedAppIds, QList<int>{570});
}

TEST_F(ReportDialog, AFailureKeepsTheTextAndTheCategory)
{
    m_dialog->editor()->setPlainText(QStringLiteral("Tag is wrong"));
    m_dialog->setCategory(ReportCategory::wrongTag);
    m_dialog->sendReport();
    // false is a completed post that was refused, not a thrown error.
    m_source->answer(false);
    // The dialog stays open with its text and category, cancel comes back, and nothing is
    // recorded.
    ASSERT_TRUE(spinUntil([&] { return !m_dialog->isSending(); }));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->editor()->toPlainText(), QStringLiteral("Tag is wrong"));
    EXPECT_EQ(m_dialog->category(), ReportCategory::wrongTag);
    EXPECT_TRUE(m_dialog->cancelButton()->isEnabled());
    EXPECT_EQ(m_window.toasts(), QStringList{QStringLiteral("Couldn't send the report. Please try again.")});
    EXPECT_TRUE(m_container.read(settingsProvider).reportedAppIds.isEmpty());
}

TEST_F(ReportDialog, AnAnswerAfterClosingDoesNothing)
{
    m_dialog->editor()->setPlainText(QStringLiteral("Outdated"));
    m_dialog->sendReport();
    // The dialog is closed while the post is pending; the later success must show no toast and
    // record nothing.
    m_dialog->done(QDialog::Rejected);
    m_source->answer(true);
    test::drainEvents();
    // The predicate never holds, so this only spins up to the limit of 50 to let late
    // continuations run, and its result is ignored.
    spinUntil([] { return false; }, 50);
    EXPECT_TRUE(m_window.toasts().isEmpty());
    EXPECT_TRUE(m_container.read(settingsProvider).reportedAppIds.isEmpty());
}

TEST_F(ReportDialog, TextIsCutAtTwoThousandCharactersOnlyOutsideAComposition)
{
    QPlainTextEdit* editor = m_dialog->editor();
    // Inserting 2500 letters at once keeps only the first 2000.
    editor->insertPlainText(QString(2500, u'x'));
    EXPECT_EQ(editor->toPlainText(), QString(2000, u'x'));

    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    editor->setPlainText(QString());
    // The expected text keeps all of flag after the 1999 letters and drops only the trailing "zz",
    // so the cut falls after flag, not inside it.
    editor->insertPlainText(QString(1999, u'a') + flag + QStringLiteral("zz"));
    EXPECT_EQ(editor->toPlainText(), QString(1999, u'a') + flag);

    // While a composition is open, the text may run over; it is cut once it commits.
    editor->setPlainText(QString(1999, u'a'));
    editor->moveCursor(QTextCursor::End);
    editor->setFocus();
    // A preedit of "ka" opens a composition without committing any text.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(editor, &composing);
    editor->insertPlainText(QStringLiteral("bcd"));
    // 1999 + "bcd" = 2002: while composing, the limit is not applied, and the preedit is not part
    // of the plain text.
    EXPECT_EQ(editor->toPlainText().size(), 2002);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(editor, &commit);
    test::drainEvents();
    // After the commit the text goes back to 2000 units, the 1999 letters plus "b", and both "cd"
    // and the committed character are dropped.
    EXPECT_EQ(editor->toPlainText(), QString(1999, u'a') + QStringLiteral("b"));
}

class Coverage : public ::testing::Test {
protected:
    // Both controls in a column of the shown window, as the game header holds them.
    void show(Container& container)
    {
        // Neither control gets a parent here; addWidget reparents them to root through the layout.
        m_report = new ReportProblemButton(container, 570);
        m_coverage = new CoverageRequestButton(container, 570);
        m_column->addWidget(m_report);
        m_column->addWidget(m_coverage);
        test::drainEvents();
    }

    void SetUp() override
    {
        // The column is the layout of root, so controls added to it show in the shown window.
        m_column = new QVBoxLayout(&m_window.root);
        m_column->setAlignment(Qt::AlignTop);
    }

    Window m_window;
    QVBoxLayout* m_column = nullptr;
    ReportProblemButton* m_report = nullptr;
    CoverageRequestButton* m_coverage = nullptr;
};

TEST_F(Coverage, WhichControlShows)
{
    struct Case {
        std::optional<bool> hints;
        bool requested;
        // Expected control for this case, compared with the value the chain below derives.
        const char* shown; // "none", "report", "button", "note"
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, "none"}, {std::nullopt, true, "none"}, {true, false, "report"},
        {true, true, "report"},        {false, false, "button"},     {false, true, "note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hints ? (*c.hints ? "hints" : "no hints") : "unknown") + (c.requested ? " requested" : ""));
        auto source = std::make_shared<GatedSource>();
        // An empty steam id, since only visibility is under test.
        Container container(contentOverrides(source, QString()));
        if (c.requested)
            kestrovin::test::await(container.notifier(settingsProvider).addRequestedAppId(570));
        container.notifier(hintsSwitch).set(c.hints);
        show(container);
        // The report button wins if visible; otherwise a hidden coverage control means "none", and
        // the note is checked before the button.
        const std::string shown = m_report->isVisible() ? "report"
            : !m_coverage->isVisible()                  ? "none"
            : m_coverage->note()                        ? "note"
            : m_coverage->button()                      ? "button"
                                                        : "?";
        EXPECT_EQ(shown, c.shown);
        // The two controls never show at the same time.
        EXPECT_FALSE(m_report->isVisible() && m_coverage->isVisible());
        if (shown == "note") {
            EXPECT_EQ(m_coverage->note()->label()->text(),
                      QStringLiteral("You've requested coverage for this game — thanks!").toUpper());
        }
        // Deleting takes each control out of the column, so the next case starts with an empty
        // one.
        delete m_report;
        delete m_coverage;
    }
}

// Uses a real ContentClient against a fake server: 204 is taken, 500 is refused.
TEST_F(Coverage, WithoutASteamIdTheRequestIsSentWithTheEmptyIdAndRecordedOnlyWhenTaken)
{
    for (int status : {204, 500}) {
        SCOPED_TRACE(status);
        FakeHttpServer server;
        // The only route the server answers; any other request would not match it.
        server.on("POST", QStringLiteral("/api/v1/games/570/request"), FakeHttpAnswer::withStatus(status));
        auto client = std::make_shared<ContentClient>(std::make_shared<HttpClient>(server.baseUrl()),
                                                      ContentTokenSource(), ContentCache());
        Container container(contentOverrides(client, QString()));
        container.notifier(hintsSwitch).set(false);
        show(container);
        ASSERT_NE(m_coverage->button(), nullptr);

        QTest::mouseClick(m_coverage->button(), Qt::LeftButton);
        // Busy right after the click, and cleared once the response is handled.
        EXPECT_TRUE(m_coverage->isBusy());
        ASSERT_TRUE(spinUntil([&] { return !m_coverage->isBusy(); }));
        ASSERT_EQ(server.requests().size(), 1);
        // With an empty steam id the body still carries the key, with an empty value.
        EXPECT_EQ(server.requests()[0].body, QByteArray(R"({"s":""})"));
        test::drainEvents();
        // On 204 the app id is recorded and the button gives way to the note with no toast; on 500
        // nothing is recorded, the button comes back enabled and an error toast shows.
        if (status == 204) {
            EXPECT_EQ(container.read(settingsProvider).requestedAppIds, QList<int>{570});
            EXPECT_NE(m_coverage->note(), nullptr);
            EXPECT_TRUE(m_window.toasts().isEmpty());
        } else {
            EXPECT_TRUE(container.read(settingsProvider).requestedAppIds.isEmpty());
            EXPECT_NE(m_coverage->button(), nullptr);
            EXPECT_TRUE(m_coverage->button()->isEnabled());
            EXPECT_EQ(m_window.toasts(), QStringList{QStringLiteral("Couldn't send the request. Please try again.")});
        }
        // Both controls are deleted so the next status starts with an empty column.
        delete m_report;
        delete m_coverage;
    }
}

TEST_F(Coverage, AThrowingSourceIsLoggedAndTheButtonComesBack)
{
    auto log = std::make_shared<CapturingLogSink>();
    // Kept for the whole test so errors logged during it reach log.
    LogSinkRegistration registration(log);
    auto source = std::make_shared<GatedSource>();
    // requestUpdate will return the task that throws.
    source->throws = true;
    Container container(contentOverrides(source, QStringLiteral("7")));
    container.notifier(hintsSwitch).set(false);
    show(container);
    QTest::mouseClick(m_coverage->button(), Qt::LeftButton);
    // The failure shows up as one error-level log line rather than as a toast or a crash.
    ASSERT_TRUE(spinUntil([&] { return !log->messages(LogLevel::error).isEmpty(); }));
    EXPECT_EQ(log->messages(LogLevel::error), QStringList{QStringLiteral("[content] action failed")});
    // After the failure the button is no longer busy and no id is recorded.
    EXPECT_FALSE(m_coverage->isBusy());
    EXPECT_TRUE(container.read(settingsProvider).requestedAppIds.isEmpty());
}

// The dialog in the program's arrangement: main window, engine view, root, page.
class ReportDialogTheme : public ::testing::Test {
protected:
    // Hints on so the report button shows. The view gets a path that does not exist, and the wait
    // for its load error ensures that load has ended before the root widget is set.
    ReportDialogTheme()
    {
        m_container.notifier(hintsSwitch).set(true);
        auto* view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        m_window.setCentralWidget(view);
        m_window.resize(1280, 800);
        EXPECT_TRUE(spinUntil([&] { return !view->loadError().isEmpty(); }));
        auto* root = new RootApp(m_container, std::make_unique<test::FakeSystemAppearance>(true));
        view->setRootWidget(root);
        auto* page = new QWidget;
        // The button lives on a page that RootApp shows as its content, so it picks up the app's
        // theme.
        m_button = new ReportProblemButton(m_container, 570, page);
        root->setContent(page);
        m_window.show();
        test::drainEvents();
    }

    // Awaits the settings write, then drains events so widgets repaint in the new theme.
    void setMode(ThemeMode mode)
    {
        EXPECT_TRUE(test::await(m_container.notifier(settingsProvider).setThemeMode(mode)));
        test::drainEvents();
    }

    // grab yields device pixels, so the logical point is scaled: at ratio 2, point (10, 5) reads
    // pixel (20, 10).
    static QColor pixelOf(QWidget& widget, QPoint at)
    {
        const QImage image = widget.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    }

    // Each of red, green and blue may differ by at most tolerance; alpha is not compared.
    static bool near(const QColor& a, const QColor& b, int tolerance)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    std::shared_ptr<GatedSource> m_source = std::make_shared<GatedSource>();
    Container m_container{contentOverrides(m_source, QStringLiteral("76561198000000001"))};
    QMainWindow m_window;
    ReportProblemButton* m_button = nullptr;
};

TEST_F(ReportDialogTheme, TheProblemTypeBoxAndTheTextFieldFollowTheTheme)
{
    QTest::mouseClick(m_button->button(), Qt::LeftButton);
    test::drainEvents();
    QPointer<ReportProblemDialog> dialog = m_button->dialog();
    ASSERT_TRUE(dialog);
    QComboBox* box = dialog->categoryBox();
    struct Row {
        const char* name;
        ThemeMode mode;
        const AppPalette* palette;
    };
    // Going back to dark after light checks that a second switch also takes effect.
    const Row rows[] = {
        {"dark", ThemeMode::dark, &darkPalette},
        {"light", ThemeMode::light, &lightPalette},
        {"dark again", ThemeMode::dark, &darkPalette},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setMode(row.mode);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(paletteOf(dialog), *row.palette);
        // The face is the style's shading of the theme's surface, not a stock white box.
        EXPECT_TRUE(near(pixelOf(*box, QPoint(box->width() / 2, box->height() / 2)), row.palette->surface, 20));
        box->showPopup();
        test::drainEvents();
        // The popup is the top-level window that holds the list view.
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(popup->isVisible());
        const QRect first = box->view()->visualRect(box->model()->index(0, 0));
        // A point 10 pixels inside the popup's right edge, at the height of the first row's center
        // mapped into popup coordinates.
        const QPoint beside(popup->width() - 10, box->view()->viewport()->mapTo(popup, first.center()).y());
        // Tolerance 1: the list background must match the theme's background almost exactly.
        EXPECT_TRUE(near(pixelOf(*popup, beside), row.palette->background, 1)) << "the list of choices";
        box->hidePopup();
        test::drainEvents();
        // Text selects in the kit's soft tint.
        const QPalette field = dialog->editor()->palette();
        // Selected text uses accentSoft with textPrimary on top in each theme.
        EXPECT_EQ(field.color(QPalette::Highlight), row.palette->accentSoft);
        EXPECT_EQ(field.color(QPalette::HighlightedText), row.palette->textPrimary);
    }
}
