#pragma once

#include "app/steam/online/StoreItem.h"
#include "engine/state/AsyncValue.h"

#include <QString>

#include <optional>

namespace kestrovin {

// The game images that read a store item, each through one URL field.
enum class GameImageElement {
    gameCover,       // capsuleUrl; falls back to the header image
    gameHeaderImage, // headerUrl; falls back to the placeholder
    gameHeroImage,   // heroUrl (a file URL counts as any URL); falls back to the library-cache hero
};

// What an image element shows for the store item's state.
struct GameImageChoice {
    enum class Kind {
        file,     // the decoded local file, the fallback when it cannot be decoded
        network,  // the retried download of `source`, the fallback when it fails
        fallback, // the element's fallback
        mutedBox, // a plain box while the header's store item loads
    };
    Kind kind = Kind::fallback;
    QString source; // the file path or the URL

    friend bool operator==(const GameImageChoice&, const GameImageChoice&) = default;
};

// `storeItem` is the state of the app's store item: loading, failed, or a value, which
// may be none (that counts as an empty field).
GameImageChoice chooseGameImage(GameImageElement element, const AsyncValue<std::optional<StoreItem>>& storeItem);

// What LibraryHeroImage shows: the library-cache hero file, or (none) the header image.
std::optional<QString> libraryHeroFileChoice(const AsyncValue<std::optional<QString>>& heroFile);

} // namespace kestrovin
