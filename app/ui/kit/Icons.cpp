#include "app/ui/kit/Icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>
#include <unordered_map>

namespace kestrovin {

namespace {

const char* iconName(IconRole role)
{
    switch (role) {
    case IconRole::check: return "check";
    case IconRole::alert: return "alert";
    case IconRole::search: return "search";
    case IconRole::clear: return "clear";
    case IconRole::hint: return "hint";
    case IconRole::tag: return "tag";
    case IconRole::chevron: return "chevron";
    case IconRole::chevronDown: return "chevron-down";
    case IconRole::arrow: return "arrow";
    case IconRole::external: return "external";
    case IconRole::library: return "library";
    case IconRole::playing: return "playing";
    case IconRole::showcase: return "showcase";
    case IconRole::settings: return "settings";
    case IconRole::refresh: return "refresh";
    case IconRole::save: return "save";
    case IconRole::lock: return "lock";
    case IconRole::partial: return "partial";
    case IconRole::info: return "info";
    case IconRole::image: return "image";
    case IconRole::eye: return "eye";
    case IconRole::eyeOff: return "eye-off";
    }
    return "info";
}

// Parsed once per role; painting happens on the UI thread only.
QSvgRenderer& rendererOf(IconRole role)
{
    static QHash<int, std::shared_ptr<QSvgRenderer>> renderers;
    auto& renderer = renderers[int(role)];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(iconPath(role));
    return *renderer;
}

} // namespace

QString iconPath(IconRole role)
{
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(iconName(role)));
}

void paintIcon(QPainter& painter, IconRole role, const QRectF& rect, const QColor& color)
{
    if (rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Tinted glyphs are kept by role, size and colour: lists repaint the same few icons
    // every frame, and rendering the SVG each time costs more than the rest of a row.
    struct GlyphKey {
        int role;
        qint64 width;
        qint64 height;
        qint64 ratio;
        QRgb color;
        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash {
        size_t operator()(const GlyphKey& key) const
        {
            return qHashMulti(0, key.role, key.width, key.height, key.ratio, key.color);
        }
    };
    static std::unordered_map<GlyphKey, QImage, GlyphKeyHash> glyphs;
    const GlyphKey key{int(role), qRound64(rect.width() * 64), qRound64(rect.height() * 64), qRound64(ratio * 64),
                       color.rgba()};
    auto it = glyphs.find(key);
    if (it == glyphs.end()) {
        QImage glyph((rect.size() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        glyph.setDevicePixelRatio(ratio);
        glyph.fill(Qt::transparent);
        {
            QPainter glyphPainter(&glyph);
            glyphPainter.setRenderHint(QPainter::Antialiasing);
            rendererOf(role).render(&glyphPainter, QRectF(QPointF(0, 0), rect.size()));
            // Keep the glyph's coverage, take the colour from the caller.
            glyphPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            glyphPainter.fillRect(QRectF(QPointF(0, 0), rect.size()), color);
        }
        // A bound on what odd sizes and colours can pile up.
        if (glyphs.size() >= 512)
            glyphs.clear();
        it = glyphs.emplace(key, std::move(glyph)).first;
    }
    painter.drawImage(rect.topLeft(), it->second);
}

} // namespace kestrovin
