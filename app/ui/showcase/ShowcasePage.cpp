#include "app/ui/showcase/ShowcasePage.h"

#include "app/sync/follow/AccountPrivate.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/settings/ColumnScrollArea.h"
#include "app/ui/settings/LibraryCheckSection.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/Callout.h"
#include "app/ui/kit/ChoiceGroup.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/LabeledSettingRow.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/showcase/ShowcaseCollage.h"
#include "app/ui/showcase/ShowcaseRendering.h"
#include "app/ui/showcase/ShowcaseResultDialog.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "app/ui/showcase/UiImages.h"
#include "engine/state/Container.h"
#include "engine/async/WhenAll.h"
#include "engine/state/HolderWatcher.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrovin {

namespace {

const QString showcaseTopic = QStringLiteral("showcase");

// Every decoded image of a run, held until the collage is encoded, then let go at once
// (also when the run fails): the texture and the listeners that keep the covers.
struct CollageRun {
    std::vector<Subscription> covers;
    std::optional<QImage> texture;

    ~CollageRun() { release(); }
    void release()
    {
        texture.reset();
        for (Subscription& cover : covers)
            cover.close();
        covers.clear();
    }
};

QCoro::Task<std::optional<QImage>> settledCover(QFuture<std::optional<QImage>> cover)
{
    try {
        co_return co_await cover;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

CreateShowcaseButton::CreateShowcaseButton(std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new KitButton(showcaseText::createShowcase, KitButtonLook::primary, KitButtonSize::regular, this);
    m_button->setIconRole(IconRole::image);
    layout->addWidget(m_button);
    layout->addStretch(1);
    connect(m_button, &KitButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}

void CreateShowcaseButton::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setBusy(busy);
    m_button->setEnabled(!busy);
}

ShowcasePrivateNotice::ShowcasePrivateNotice(QWidget* parent)
    : QWidget(parent)
{
    auto* text = new TextLabel(showcaseText::privateNotice, TypeRole::body, &AppPalette::textPrimary);
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Callout(IconRole::alert, text));
}

ShowcasePage::ShowcasePage(Container& container, QWidget* parent)
    : TexturedPanel(&AppPalette::background, parent)
    , m_container(&container)
{
    setObjectName(QStringLiteral("showcasePage"));
    auto* scroll = new ColumnScrollArea;
    scroll->addToColumn(new TextLabel(showcaseText::pageHeading, TypeRole::pageHeading, &AppPalette::textPrimary));
    m_count = new TextLabel(platinumCountText(0), TypeRole::label, &AppPalette::textMuted);
    scroll->addToColumn(m_count);

    auto* section = new SettingsSection(showcaseText::exportSection);
    m_sizes = new ChoiceGroup<ShowcaseSize>(showcaseSizes(), m_state.selectedSize, showcaseSizeLabel,
                                            [this](const ShowcaseSize& size) { selectSize(size); });
    section->addRow(new LabeledSettingRow(showcaseText::imageSize, showcaseText::imageSizeHint, m_sizes));
    m_notice = new ShowcasePrivateNotice;
    m_notice->setVisible(false);
    section->addRow(m_notice);
    m_create = new CreateShowcaseButton([this] { runButtonAction(showcaseTopic, createShowcase(QPointer(this), m_games)); });
    section->addRow(m_create);
    scroll->addToColumn(section);

    m_libraryCheck = new LibraryCheckSection(container);
    scroll->addToColumn(m_libraryCheck);
    setContent(scroll);

    m_watcher = new HolderWatcher(container, [this] { refresh(); }, this);
    m_watcher->refreshNow();
}

void ShowcasePage::refresh()
{
    const AsyncValue<QList<OwnedGame>> platinums = m_watcher->watch(platinumGamesProvider);
    const QList<OwnedGame>* games = platinums.settledValue();
    m_games = games ? *games : QList<OwnedGame>();
    m_count->setText(platinumCountText(m_games.size()));
    m_notice->setVisible(m_watcher->watch(accountPrivateProvider));
}

void ShowcasePage::selectSize(ShowcaseSize size)
{
    m_state.selectedSize = size;
    applyState();
}

void ShowcasePage::applyState()
{
    m_sizes->setSelected(m_state.selectedSize);
    m_create->setBusy(m_state.creating);
}

QCoro::Task<> ShowcasePage::createShowcase(QPointer<ShowcasePage> page, QList<OwnedGame> games)
{
    // 1. One run at a time, and nothing to make from an empty list.
    if (!page || page->m_state.creating || games.isEmpty())
        co_return;
    // 2. Busy, and what the picture is painted with.
    page->m_state.creating = true;
    page->applyState();
    Container* container = page->m_container;
    const AppPalette palette = paletteOf(page);
    const bool dark = isDarkTheme(page);
    const ShowcaseSize size = page->m_state.selectedSize;

    CollageRun run;
    try {
        // 3. Listening keeps each cover's holder alive until the collage is done. Each
        // cover is held at the size of its tile, so that the run's memory grows with the
        // tiles, not with the covers' own size.
        const QString subtitle = platinumCountText(games.size()).toUpper();
        const QSize tilePixels = collageTilePixels(size, subtitle, int(games.size()));
        std::vector<QCoro::Task<std::optional<QImage>>> covers;
        for (const OwnedGame& game : games) {
            const ShowcaseCoverFamily::Member cover = showcaseCoverImageProvider(game.appid, tilePixels);
            run.covers.push_back(container->listen(cover, [](const AsyncValue<std::optional<QImage>>&) {}));
            covers.push_back(settledCover(container->future(cover)));
        }
        // 4. All covers at once, in list order.
        QCoro::Task<QList<std::optional<QImage>>> allCovers = whenAll(std::move(covers));
        QList<std::optional<QImage>> images = co_await std::move(allCovers);
        // 5. The grain of the theme's brightness.
        const GrainTextureLoader loadTexture = container->read(grainTextureLoaderProvider);
        QCoro::Task<std::optional<QImage>> texture = loadTexture(dark);
        run.texture = co_await std::move(texture);
        // 6.-7. The tiles, and the picture painted and encoded off the UI thread.
        CollageInputs inputs;
        inputs.background = palette.background;
        inputs.subtitle = subtitle;
        inputs.subtitleColor = palette.success;
        inputs.texture = run.texture.value_or(QImage());
        inputs.dividerColor = palette.border;
        inputs.size = size;
        inputs.textureOpacity = dark ? 2.0 : 1.0;
        inputs.placeholderColor = palette.surfaceMuted;
        inputs.placeholderTextColor = palette.textMuted;
        for (qsizetype i = 0; i < games.size(); ++i)
            inputs.tiles.append({images[i], games[i].name});
        images.clear(); // the tiles hold the covers now
        inputs.titleColor = palette.textPrimary;
        const CollageRenderer render = container->read(collageRendererProvider);
        QCoro::Task<QByteArray> painting = render(std::move(inputs));
        const QByteArray bytes = co_await std::move(painting);
        // 8. Only the bytes outlive the picture.
        run.release();
        // 9. Shown only while the page still is.
        if (!page)
            co_return;
        page->m_state.creating = false;
        page->applyState();
        co_await openShowcaseResultDialog(page, bytes, size);
    } catch (...) {
        // 10. Everything let go, the button usable again, and the failure passed on.
        run.release();
        if (page && page->m_state.creating) {
            page->m_state.creating = false;
            page->applyState();
        }
        throw;
    }
}

} // namespace kestrovin
