/*
 * Shows a rendered preview of one game's perfect-game card and saves its PNG. The widget listens
 * to the card-data holder for its app id. A new value or theme change marks a render as wanted and
 * repaints the box, whose paint reports back through frameDrawn, which queues the render after
 * that frame. renderPerfectGameCard paints the card to PNG bytes, decodes a preview at most 640
 * pixels wide in a worker, and stores bytes, preview and the key they came from. Only one render
 * runs at a time, and a change seen meanwhile schedules another once it ends.
 */
#include "app/ui/showcase/PerfectGameCardPreview.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TypeScale.h"
#include "app/ui/showcase/SavePng.h"
#include "app/ui/showcase/ShowcaseRendering.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "engine/async/Clock.h"
#include "engine/state/Container.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kestrovin {

namespace {

// Passed to runButtonAction for both the render and the save.
const QString cardTopic = QStringLiteral("showcase");
// Decoded previews wider than this are scaled down to it; narrower ones keep their size.
constexpr int previewWidth = 640;

// The 16:9 box: "Preparing image…" until a preview exists, then the preview fitted.
class CardPreviewBox : public QWidget {
public:
    explicit CardPreviewBox(PerfectGameCardPreview* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Keeps the box 16:9: e.g. 640 wide asks for 360 high.
    int heightForWidth(int w) const override { return w * 9 / 16; }
    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppPalette& palette = paletteOf(this);
        QPainter painter(this);
        // The painted box stays 16:9 even when the layout gives more height, so extra height below
        // it is left unpainted.
        const QRect box(0, 0, width(), std::min(height(), width() * 9 / 16));
        painter.fillRect(box, palette.surfaceMuted);
        const QImage& preview = m_owner->state().preview;
        if (preview.isNull()) {
            painter.setPen(palette.textMuted);
            painter.setFont(typeFont(TypeRole::body));
            painter.drawText(box, Qt::AlignCenter, showcaseText::preparingImage);
        } else {
            // Medium quality: the smooth (bilinear) scaling, without a mipmapped pass.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Fits the preview and centres it: e.g. a 640×360 preview in an 800×400 box becomes
            // 711×400, placed 44 pixels in from the left.
            const QSize fitted = preview.size().scaled(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted),
                              preview);
        }
        // The painter is finished before frameDrawn is told, so the frame is complete when a
        // render request goes out.
        painter.end();
        m_owner->frameDrawn();
    }

private:
    PerfectGameCardPreview* m_owner;
};

// Maps the card data and the current palette onto the renderer's inputs; the stats come from
// buildCardStats.
CardInputs cardInputs(const PerfectGameCardData& data, const AppPalette& palette)
{
    CardInputs inputs;
    inputs.accent = palette.success;
    inputs.background = palette.background;
    inputs.cover = data.cover;
    inputs.name = data.name;
    inputs.hero = data.hero;
    inputs.mutedText = palette.textMuted;
    inputs.rarest = data.rarest;
    inputs.glow = palette.scrim;
    inputs.stats = buildCardStats(data);
    inputs.placeholder = palette.surfaceMuted;
    inputs.text = palette.textPrimary;
    return inputs;
}

QImage decodePreview(const QByteArray& png)
{
    // A failed decode gives a null image, which the render treats as an error.
    const QImage full = QImage::fromData(png, "PNG");
    if (full.isNull() || full.width() <= previewWidth)
        return full;
    return full.scaledToWidth(previewWidth, Qt::SmoothTransformation);
}

} // namespace

PerfectGameCardPreview::PerfectGameCardPreview(Container& container, int appId, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_appId(appId)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_box = new CardPreviewBox(this);
    layout->addWidget(m_box);
    auto* buttons = new QHBoxLayout;
    m_save = new KitButton(showcaseText::saveImage, KitButtonLook::outline, KitButtonSize::regular, this);
    m_save->setIconRole(IconRole::save);
    // Save stays disabled until a first render has stored PNG bytes.
    m_save->setEnabled(false);
    connect(m_save, &KitButton::clicked, this,
            [this] { runButtonAction(cardTopic, savePerfectGameCard(QPointer(this))); });
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // A theme change needs a new render, since the palette is part of the render key.
    followTheme(this, [this] {
        scheduleCardRender();
        m_box->update();
    });
    // The callback holds a QPointer, so a value arriving after the widget is gone is ignored;
    // loading values and values without data are skipped, leaving the previous preview.
    m_listening = container.listen(
        perfectGameCardDataProvider(appId),
        [self = QPointer(this)](const AsyncValue<PerfectGameCardDataPtr>& value) {
            if (self && value.hasValue() && !value.isLoading())
                self->dataArrived(value.value());
        },
        true);
}

PerfectGameCardPreview::~PerfectGameCardPreview()
{
    // The data holder, and the images it holds, go with this last listener.
    m_listening.close();
}

void PerfectGameCardPreview::dataArrived(const PerfectGameCardDataPtr& data)
{
    m_state.data = data;
    scheduleCardRender();
    // Widgets only draw when asked: the new value asks for the frame the render follows.
    m_box->update();
}

void PerfectGameCardPreview::scheduleCardRender()
{
    m_renderAfterFrame = true;
}

void PerfectGameCardPreview::frameDrawn()
{
    // The flag is cleared first, so one request gives one render however many frames follow.
    if (!m_renderAfterFrame)
        return;
    m_renderAfterFrame = false;
    // Queued so the render starts after paintEvent returns. It is skipped while the widget is
    // hidden, and the flag is already cleared then, so the next render waits for another data
    // value or theme change.
    QMetaObject::invokeMethod(this, [this] {
        if (isVisible())
            runButtonAction(cardTopic, renderPerfectGameCard(QPointer(this)));
    }, Qt::QueuedConnection);
}

QCoro::Task<> PerfectGameCardPreview::renderPerfectGameCard(QPointer<PerfectGameCardPreview> self)
{
    // A second call returns while one render is running; the running one checks for changes when
    // it ends and schedules again.
    if (!self || !self->m_state.data || self->m_state.rendering)
        co_return;
    const AppPalette palette = paletteOf(self);
    const PerfectGameCardDataPtr data = self->m_state.data;
    // The data is compared by pointer, so an equal but separately loaded value still renders anew.
    if (self->m_state.lastRenderKey && self->m_state.lastRenderKey->data == data
        && self->m_state.lastRenderKey->palette == palette)
        co_return;
    // Set before the first await, so a render that starts meanwhile returns at the check above.
    self->m_state.rendering = true;
    const int appId = self->m_appId;
    const CardRenderer render = self->m_container->read(cardRendererProvider);
    try {
        // Named steps, no temporaries inside the awaits: GCC 12 mishandles those.
        QCoro::Task<QByteArray> painting = render(cardInputs(*data, palette));
        const QByteArray bytes = co_await std::move(painting);
        // The widget may be destroyed during any await; the QPointer turns that into an early end.
        if (!self)
            co_return;
        // Decoding and scaling the full-size PNG happen in a worker, off the UI thread.
        QFuture<QImage> decoding = QtConcurrent::run(decodePreview, bytes);
        const QImage preview = co_await decoding;
        if (preview.isNull())
            throw std::runtime_error("the card's PNG does not decode");
        if (!self)
            co_return;
        self->storeRenderedCard(bytes, preview, CardRenderKey{palette, data});
    } catch (...) {
        // A failed render is only logged; the previous preview, bytes and Save state stay as they
        // were.
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[showcase] rendering %1 failed").arg(appId), error, stackTraceOf(error));
    }
    if (!self)
        co_return;
    // Cleared only while the widget still exists, since the state lives in the widget.
    self->m_state.rendering = false;
    // What arrived meanwhile (new data, another theme) was dropped while this ran;
    // render it now, after the next frame.
    if (self->m_state.data != data || paletteOf(self) != palette) {
        self->scheduleCardRender();
        self->m_box->update();
    }
}

// Save is enabled only here, once PNG bytes exist to write.
void PerfectGameCardPreview::storeRenderedCard(QByteArray bytes, QImage preview, CardRenderKey key)
{
    m_state.pngBytes = std::move(bytes);
    m_state.preview = std::move(preview);
    m_state.lastRenderKey = std::move(key);
    m_save->setEnabled(true);
    m_box->update();
}

QCoro::Task<> PerfectGameCardPreview::savePerfectGameCard(QPointer<PerfectGameCardPreview> self)
{
    // Returns without a toast when nothing has been rendered yet.
    if (!self || !self->m_state.pngBytes || !self->m_state.data)
        co_return;
    // The current time in milliseconds makes each save's file name distinct.
    co_await savePngToDownloads(self, perfectGameCardBaseName(self->m_state.data->name), *self->m_state.pngBytes,
                                Clock::current().nowMs());
}

} // namespace kestrovin
