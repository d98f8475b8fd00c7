#pragma once

#include "app/ui/shell/UpdatedGame.h"

#include <QDialog>
#include <QAbstractButton>
#include <QList>

namespace kestrovin {

class ContentUpdateRow;

// Lists the games whose tags and hints changed, under the title "<n> games updated",
// with one action, "Close". Opened with open(), never exec().
class ContentUpdateDialog : public QDialog {
    Q_OBJECT

public:
    ContentUpdateDialog(QList<UpdatedGame> games, QWidget* parent = nullptr);

    QString title() const;
    QList<ContentUpdateRow*> rows() const { return m_rows; }
    QAbstractButton* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<UpdatedGame> m_games;
    QList<ContentUpdateRow*> m_rows;
    QAbstractButton* m_close = nullptr;
};

} // namespace kestrovin
