#pragma once

#include "app/core/model/ShowcaseSize.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QImage>
#include <QPointer>

namespace kestrovin {

class KitButton;

// The finished collage, scaled to fit, with a save button and "Close". Modal; saving
// keeps it open.
class ShowcaseResultDialog : public QDialog {
    Q_OBJECT
public:
    ShowcaseResultDialog(QByteArray pngBytes, ShowcaseSize size, QWidget* parent);

    const QByteArray& pngBytes() const { return m_pngBytes; }
    ShowcaseSize size() const { return m_size; }
    KitButton* saveButton() const { return m_save; }
    KitButton* closeButton() const { return m_close; }
    QWidget* pictureView() const { return m_picture; }

    // Where the save toasts show: the page that opened the dialog, whose window has the
    // toast area; the dialog is a window of its own and has none. The dialog itself
    // while no page is set or after it went.
    QWidget* toaster() const;
    void setToaster(QWidget* toaster);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray m_pngBytes;
    ShowcaseSize m_size;
    KitButton* m_save = nullptr;
    KitButton* m_close = nullptr;
    QWidget* m_picture = nullptr;
    QPointer<QWidget> m_toaster;
};

// Opens the dialog over the window of `parent` and completes when it closes (or goes).
QCoro::Task<> openShowcaseResultDialog(QWidget* parent, QByteArray pngBytes, ShowcaseSize size);

// The dialog's save action: the collage's file in the Downloads folder, and a toast.
QCoro::Task<> saveCollage(QPointer<ShowcaseResultDialog> dialog);

} // namespace kestrovin
