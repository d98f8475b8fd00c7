#include "app/ui/library/GameImageChoice.h"

#include "app/ui/library/LocalFileForUrl.h"

namespace kestrovin {

namespace {

// The hero case leaves the switch and reaches the final return, so every element yields a field.
const std::optional<QString>& fieldOf(GameImageElement element, const StoreItem& item)
{
    switch (element) {
    case GameImageElement::gameCover:
        return item.capsuleUrl;
    case GameImageElement::gameHeaderImage:
        return item.headerUrl;
    case GameImageElement::gameHeroImage:
        break;
    }
    return item.heroUrl;
}

} // namespace

GameImageChoice chooseGameImage(GameImageElement element, const AsyncValue<std::optional<StoreItem>>& storeItem)
{
    using Kind = GameImageChoice::Kind;
    // Loading and failure both land here. With an error, even the header falls back instead of
    // showing the box.
    if (!storeItem.hasValue() || storeItem.hasError()) {
        // Still loading: only the header shows a plain box; every other case falls back.
        if (element == GameImageElement::gameHeaderImage && storeItem.isLoading() && !storeItem.hasError())
            return {Kind::mutedBox, {}};
        return {Kind::fallback, {}};
    }
    const std::optional<StoreItem>& item = storeItem.value();
    if (!item)
        return {Kind::fallback, {}};
    const std::optional<QString>& url = fieldOf(element, *item);
    if (!url || url->isEmpty())
        return {Kind::fallback, {}};
    // Only cover and header URLs are tried as local files; a hero URL is always downloaded as
    // given.
    if (element != GameImageElement::gameHeroImage) {
        if (const std::optional<QString> file = localFileForUrl(*url))
            return {Kind::file, *file};
    }
    return {Kind::network, *url};
}

std::optional<QString> libraryHeroFileChoice(const AsyncValue<std::optional<QString>>& heroFile)
{
    // Loading and failure both read as no file, so the header image shows.
    if (!heroFile.hasValue() || heroFile.hasError())
        return std::nullopt;
    return heroFile.value();
}

} // namespace kestrovin
