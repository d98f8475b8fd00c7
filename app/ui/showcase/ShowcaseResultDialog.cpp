#include "app/ui/showcase/ShowcaseResultDialog.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/ButtonAction.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/TextLabel.h"
#include "app/ui/showcase/SavePng.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "engine/async/Clock.h"

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>

namespace kestrovin {

namespace {

// The collage scaled to fit (contain) its box, never beyond the dialog's width or 70 % of
// the window's height.
class CollagePicture : public QWidget {
public:
    CollagePicture(QImage image, QSize largest, QWidget* parent)
        : QWidget(parent)
        , m_image(std::move(image))
        , m_largest(largest)
    {
    }
    // As large as the dialog allows, so that the dialog opens at that size rather than
    // at the size of a new widget.
    QSize sizeHint() const override
    {
        const QSize size = m_image.size().scaled(m_largest, Qt::KeepAspectRatio);
        return size.isEmpty() ? QSize(480, 270) : size;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        if (m_image.isNull())
            return 0;
        return std::min(m_largest.height(), w * m_image.height() / std::max(1, m_image.width()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
        // The collage's background is the page's colour, close to the dialog's: a hairline
        // keeps the picture's edge visible.
        painter.setPen(QPen(paletteOf(this).border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(target).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QImage m_image;
    QSize m_largest;
};

} // namespace

ShowcaseResultDialog::ShowcaseResultDialog(QByteArray pngBytes, ShowcaseSize size, QWidget* parent)
    : QDialog(parent)
    , m_pngBytes(std::move(pngBytes))
    , m_size(size)
{
    setModal(true);
    setWindowTitle(showcaseText::pageHeading);
    const QWidget* window = parent ? parent->window() : nullptr;
    const QSize windowSize = window ? window->size() : QSize(1280, 800);
    const int maxWidth = std::max(320, int(windowSize.width() * 0.7));
    setMaximumWidth(maxWidth);

    auto* layout = new QVBoxLayout(this);
    const QMargins margins(24, 20, 24, 20);
    layout->setContentsMargins(margins);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new TextLabel(showcaseText::pageHeading, TypeRole::dialogTitle, &AppPalette::textPrimary), 1);
    m_save = new KitButton(QString(), KitButtonLook::ghost, KitButtonSize::small, this);
    m_save->setIconRole(IconRole::save);
    m_save->setToolTip(showcaseText::saveAsPng);
    // An icon alone names nothing to assistive tools.
    m_save->setAccessibleName(showcaseText::saveAsPng);
    connect(m_save, &KitButton::clicked, this,
            [this] { runButtonAction(QStringLiteral("showcase"), saveCollage(QPointer(this))); });
    titleRow->addWidget(m_save);
    layout->addLayout(titleRow);

    m_picture = new CollagePicture(QImage::fromData(m_pngBytes, "PNG"),
                                   QSize(maxWidth - margins.left() - margins.right(), int(windowSize.height() * 0.7)),
                                   this);
    layout->addWidget(m_picture, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close = new KitButton(showcaseText::close, KitButtonLook::outline, KitButtonSize::regular, this);
    connect(m_close, &KitButton::clicked, this, &QDialog::accept);
    actions->addWidget(m_close);
    layout->addLayout(actions);
    followTheme(this);
}

QWidget* ShowcaseResultDialog::toaster() const
{
    return m_toaster ? m_toaster.data() : const_cast<ShowcaseResultDialog*>(this);
}

void ShowcaseResultDialog::setToaster(QWidget* toaster)
{
    m_toaster = toaster;
}

void ShowcaseResultDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppPalette& palette = paletteOf(this);
    painter.fillRect(rect(), palette.surface);
    // Its edge against the window below, which may be of nearly the same colour.
    painter.setPen(QPen(palette.border, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QCoro::Task<> openShowcaseResultDialog(QWidget* parent, QByteArray pngBytes, ShowcaseSize size)
{
    // Parented to the page itself, not its window: the theme is found through the
    // parents, and the host's window is above the themed root.
    auto* dialog = new ShowcaseResultDialog(std::move(pngBytes), size, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_WindowPropagation);
    dialog->setToaster(parent);
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    const auto finish = [closed] {
        if (!closed->future().isFinished())
            closed->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, finish);
    QObject::connect(dialog, &QObject::destroyed, finish);
    dialog->open();
    co_await closed->future();
}

QCoro::Task<> saveCollage(QPointer<ShowcaseResultDialog> dialog)
{
    if (!dialog)
        co_return;
    co_await savePngToDownloads(dialog->toaster(), collageBaseName(dialog->size()), dialog->pngBytes(),
                                Clock::current().nowMs());
}

} // namespace kestrovin
