#pragma once

#include <QWidget>

namespace kestrovin {

// A muted line of text centred in the space it is given, inside an inset.
class LibraryMessage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryMessage(QWidget* parent = nullptr);

    void setMessage(const QString& text, qreal inset);
    const QString& text() const { return m_text; }
    qreal inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_inset = 0;
};

} // namespace kestrovin
