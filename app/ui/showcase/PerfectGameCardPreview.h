#pragma once

#include "app/ui/kit/AppPalette.h"
#include "app/ui/showcase/PerfectGameCardLoading.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrovin {

class Container;
class KitButton;

// What a render of the card was made from: the palette and the very data object.
struct CardRenderKey {
    AppPalette palette;
    PerfectGameCardDataPtr data;
};

struct PerfectGameCardPreviewState {
    PerfectGameCardDataPtr data;
    std::optional<QByteArray> pngBytes;
    QImage preview; // the PNG decoded 640 pixels wide; null until the first render
    std::optional<CardRenderKey> lastRenderKey;
    bool rendering = false;
};

// The shareable card of a perfect game, as a 16:9 preview with "Save image". It renders
// the card after the frame that follows a new data value or theme, in a worker, and
// keeps the previous preview until a new one is stored.
class PerfectGameCardPreview : public QWidget {
    Q_OBJECT
public:
    PerfectGameCardPreview(Container& container, int appId, QWidget* parent = nullptr);
    ~PerfectGameCardPreview() override;

    int appId() const { return m_appId; }
    const PerfectGameCardPreviewState& state() const { return m_state; }
    QWidget* previewBox() const { return m_box; }
    KitButton* saveButton() const { return m_save; }

    // Asks for a render once the next frame has been drawn; asking does not itself
    // draw a frame.
    void scheduleCardRender();
    // The render: nothing without data, while one runs, or when the last one was made
    // from this very data and palette.
    static QCoro::Task<> renderPerfectGameCard(QPointer<PerfectGameCardPreview> self);
    // "Save image": the card's file in the Downloads folder, and a toast.
    static QCoro::Task<> savePerfectGameCard(QPointer<PerfectGameCardPreview> self);

    // Called by the preview box at the end of each drawn frame.
    void frameDrawn();

private:
    void storeRenderedCard(QByteArray bytes, QImage preview, CardRenderKey key);
    void dataArrived(const PerfectGameCardDataPtr& data);

    Container* m_container;
    int m_appId;
    PerfectGameCardPreviewState m_state;
    QWidget* m_box = nullptr;
    KitButton* m_save = nullptr;
    bool m_renderAfterFrame = false;
    Subscription m_listening;
};

} // namespace kestrovin
