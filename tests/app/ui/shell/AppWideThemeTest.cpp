/*
 * Checks that the theme picked in settings reaches windows outside the shell: the content-update
 * dialog parented to the main window, tool tips, and stock controls in a plain dialog. It also
 * checks that deleting the last view restores the application's own palette and font. The fixture
 * builds main window, engine view, root and shell in that order and records the desktop palette
 * and font first. setMode saves each mode through the settings notifier and drains events before
 * any palette or pixel check. The theme rows switch light, dark and light again, so both
 * directions are covered.
 */
#include "tests/app/ui/kit/PixelProbe.h"

#include "app/core/SettingsNotifier.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TexturedPanel.h"
#include "app/ui/kit/TypeScale.h"
#include "app/ui/shell/AppShell.h"
#include "app/ui/shell/AppTopBar.h"
#include "app/ui/shell/ContentUpdateButton.h"
#include "app/ui/shell/ContentUpdateDialog.h"
#include "app/ui/shell/ContentUpdateRow.h"
#include "app/ui/shell/RootApp.h"
#include "engine/platform/ProgramPalette.h"
#include "engine/view/EngineView.h"
#include "tests/app/ui/shell/ShellFixture.h"
#include "tests/support/Await.h"
#include "tests/support/FakeSystemAppearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QHelpEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

QWidget* shownToolTip()
{
    // Tool tips are top-level widgets of Qt's internal QTipLabel class, so the visible one is
    // found by class name.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    return nullptr;
}

// Asks the widget for its tool tip, as hovering does, and answers the tip shown.
QWidget* showToolTipOf(QWidget* widget)
{
    // The previous tip is hidden and drained first so it cannot be returned in place of the new
    // one.
    QToolTip::hideText();
    drainEvents();
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(widget, &help);
    drainEvents();
    return shownToolTip();
}

// The program's arrangement: a main window holding the engine view, the view holding
// the root, the root holding the shell.
class AppWideThemeTest : public ShellTest {
protected:
    AppWideThemeTest()
    {
        // Recorded before the view or root exist, so the last test can compare against the look
        // before any theme was applied.
        m_desktopPalette = QGuiApplication::palette();
        m_desktopFont = QApplication::font();
        // The library path does not exist, so the view first reports a load error; the root is set
        // only after that error appears.
        m_view = new EngineView(QStringLiteral("/nonexistent/libkestrovin-app.so"));
        m_window.setCentralWidget(m_view);
        m_window.resize(1280, 800);
        // The view first shows that it could not load a library; the root replaces that.
        EXPECT_TRUE(spinUntil([&] { return !m_view->loadError().isEmpty(); }));
        m_app = new RootApp(m_container, std::make_unique<FakeSystemAppearance>(true));
        m_view->setRootWidget(m_app);
        m_shell = new AppShell(m_container, *m_router);
        m_app->setContent(m_shell);
        m_window.show();
        drainEvents();
    }

    ~AppWideThemeTest() override
    {
        QToolTip::hideText();
        delete m_view;
        drainEvents();
    }

    void setMode(ThemeMode mode)
    {
        EXPECT_TRUE(await(m_container.notifier(settingsProvider).setThemeMode(mode)));
        drainEvents();
    }

    ContentUpdateDialog* openContentUpdates()
    {
        // One refreshed content entry, so the dialog opens with exactly one row.
        m_source->outcome = ContentRefreshOutcome{QList<int>{7}, true};
        m_source->contents = {{7, contentNamed(7, QStringLiteral("Outer Wilds"))}};
        ContentUpdateButton* button = m_shell->topBar()->contentUpdateButton();
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog opens asynchronously after the click, so its presence is polled.
        EXPECT_TRUE(spinUntil([&] { return button->openDialog() != nullptr; }));
        drainEvents();
        return button->openDialog();
    }

    QPalette m_desktopPalette;
    QFont m_desktopFont;
    QMainWindow m_window;
    EngineView* m_view = nullptr;
    RootApp* m_app = nullptr;
    AppShell* m_shell = nullptr;
};

struct ThemeRow {
    const char* name;
    ThemeMode mode;
    const AppPalette* palette;
};

const ThemeRow themeRows[] = {
    {"light", ThemeMode::light, &lightPalette},
    {"dark", ThemeMode::dark, &darkPalette},
    {"light again", ThemeMode::light, &lightPalette},
};

TEST_F(AppWideThemeTest, TheContentUpdateDialogOnTheMainWindowFollowsTheTheme)
{
    QPointer<ContentUpdateDialog> dialog = openContentUpdates();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &m_window);
    ContentUpdateRow* row = dialog->rows().value(0);
    ASSERT_TRUE(row);
    // The list lies in a scroll area; this point is right of the row's name.
    QWidget* list = row->parentWidget();
    // Mapped into dialog coordinates, four pixels in from the list's right edge at the row's
    // vertical middle, where only background should be painted.
    const QPoint besideName = list->mapTo(dialog, QPoint(list->width() - 4, row->y() + row->height() / 2));

    // Open while the theme switches both ways: it repaints each time.
    for (const ThemeRow& theme : themeRows) {
        SCOPED_TRACE(theme.name);
        setMode(theme.mode);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(paletteOf(dialog), *theme.palette);
        EXPECT_EQ(paletteOf(row), *theme.palette);
        EXPECT_TRUE(colorNear(pixelOf(*dialog, dialog->width() / 2, 8), theme.palette->surface));
        EXPECT_TRUE(colorNear(pixelOf(*dialog, besideName.x(), besideName.y()), theme.palette->surface));
    }
}

TEST_F(AppWideThemeTest, ToolTipsShowInTheKitsPopoverLook)
{
    ContentUpdateButton* button = m_shell->topBar()->contentUpdateButton();
    for (const ThemeRow& theme : themeRows) {
        SCOPED_TRACE(theme.name);
        setMode(theme.mode);
        QWidget* tip = showToolTipOf(button);
        ASSERT_TRUE(tip);
        // Row 1 lies just inside the frame and should be the surface; row 0 is the hairline
        // border.
        EXPECT_TRUE(colorNear(pixelOf(*tip, tip->width() / 2, 1), theme.palette->surface));
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), theme.palette->textPrimary);
        // Framed as the popovers are, by a hairline in the border colour, not the text's.
        EXPECT_TRUE(colorNear(pixelOf(*tip, tip->width() / 2, 0), theme.palette->border)) << "top edge";
        EXPECT_TRUE(colorNear(pixelOf(*tip, 0, tip->height() / 2), theme.palette->border)) << "left edge";
        EXPECT_TRUE(colorNear(pixelOf(*tip, tip->width() - 1, tip->height() - 1), theme.palette->border)) << "corner";
        // Only the font family is compared with the small type role, not its size.
        EXPECT_EQ(QFontInfo(tip->font()).family(), QFontInfo(typeFont(TypeRole::small)).family());
    }
}

TEST_F(AppWideThemeTest, StockControlsInAWindowOutsideTheRootFollowTheTheme)
{
    auto* dialog = new QDialog(&m_window);
    // Deleted on close, so the close at the end frees the dialog before the fixture tears down.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("Wrong tag"), QStringLiteral("Other")});
    layout->addWidget(box);
    dialog->resize(300, 120);
    dialog->open();
    drainEvents();
    for (const ThemeRow& theme : themeRows) {
        SCOPED_TRACE(theme.name);
        setMode(theme.mode);
        EXPECT_EQ(paletteOf(dialog), *theme.palette);
        EXPECT_TRUE(colorNear(pixelOf(*dialog, 2, 2), theme.palette->background));
        // The box's face is the style's shading of the theme's surface.
        EXPECT_TRUE(colorNear(pixelOf(*box, box->width() / 2, box->height() / 2), theme.palette->surface, 20));
        box->showPopup();
        drainEvents();
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(popup->isVisible());
        // Right of the second choice's text.
        const QRect second = box->view()->visualRect(box->model()->index(1, 0));
        // Ten pixels in from the popup's right edge on the second item's row, mapped from the
        // view's viewport into popup coordinates.
        const QPoint inPopup(popup->width() - 10, box->view()->viewport()->mapTo(popup, second.center()).y());
        EXPECT_TRUE(colorNear(pixelOf(*popup, inPopup.x(), inPopup.y()), theme.palette->background))
            << "the list of choices";
        box->hidePopup();
        drainEvents();
    }
    dialog->close();
}

TEST_F(AppWideThemeTest, TheLastThemeGoneGivesTheApplicationBackItsOwnLook)
{
    // Set to null so the fixture's destructor does not delete the view a second time.
    delete m_view;
    m_view = nullptr;
    drainEvents();
    EXPECT_EQ(AppTheme::application(), nullptr);
    QWidget loose;
    // With no theme left, an unparented widget gets the dark palette object itself, which is why
    // addresses are compared.
    EXPECT_EQ(&paletteOf(&loose), &darkPalette);
    EXPECT_FALSE(ProgramPalette::isInstalled());
    EXPECT_EQ(QGuiApplication::palette(), m_desktopPalette);
    EXPECT_EQ(QApplication::font(), m_desktopFont);
}

} // namespace
