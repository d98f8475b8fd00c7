#pragma once

#include "app/ui/shell/UpdatedGame.h"

#include <QWidget>

namespace kestrovin {

// One game of the content-update dialog: a library game in the accent colour with a
// small trailing mark, any other game plain and muted.
class ContentUpdateRow : public QWidget {
    Q_OBJECT

public:
    explicit ContentUpdateRow(UpdatedGame game, QWidget* parent = nullptr);

    const UpdatedGame& game() const { return m_game; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int rowHeight = 30;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UpdatedGame m_game;
};

} // namespace kestrovin
