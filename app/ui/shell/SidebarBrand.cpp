/*
 * Draws the app icon and the product word at the top of the sidebar. The icon file beside the
 * executable is decoded on a worker thread; until it arrives only the word paints. The finished
 * handler then stores the image, repaints and emits iconLoaded, and frees its watcher.
 */
#include "app/ui/shell/SidebarBrand.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/images/ImageDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrovin {

namespace {

const QString productWord = QStringLiteral("Kestrovin");
constexpr int brandPadding = 18;
constexpr int brandGap = 10;

// Decoded in a worker, at the size it is drawn (twice over for dense screens).
QImage decodeIcon(const QString& file, int side)
{
    // A failed decode gives a null image, which paintEvent skips, so the brand shows the word
    // alone.
    const QImage image = decodeImageFile(file, QSize());
    if (image.isNull())
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

SidebarBrand::SidebarBrand(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(brandHeight);
    followTheme(this);
    // Resolved against the executable's directory, not the working directory.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(iconAsset));
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The watcher is a child of this widget, so if the widget goes first the watcher and this
    // handler go with it.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        m_icon = watcher->result();
        watcher->deleteLater();
        update();
        emit iconLoaded();
    });
    // Decoded at 56 pixels, twice the 28-pixel side it is drawn at.
    watcher->setFuture(QtConcurrent::run(decodeIcon, file, iconSide * 2));
}

QSize SidebarBrand::sizeHint() const
{
    // 18 + 28 + 10 + 100 + 18 = 174 pixels wide; the 100 is room for the word.
    return QSize(brandPadding * 2 + iconSide + brandGap + 100, brandHeight);
}

void SidebarBrand::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Vertically centred: (64 - 28) / 2 puts the icon 18 pixels down.
    const QRectF iconRect(brandPadding, (brandHeight - iconSide) / 2.0, iconSide, iconSide);
    if (!m_icon.isNull())
        painter.drawImage(iconRect, m_icon);
    QFont font = typeFont(TypeRole::rowTitle);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(palette.textPrimary);
    const qreal textLeft = iconRect.right() + brandGap;
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - brandPadding, brandHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, productWord);
}

} // namespace kestrovin
