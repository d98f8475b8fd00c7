#pragma once

#include "app/core/model/ReportCategory.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QComboBox;
class QPlainTextEdit;

namespace kestrovin {

class Container;
class KitButton;

// The modal dialog that sends a report about a game's curated content: a category and
// a message of at most 2000 user-perceived characters. While it sends, it cannot be
// cancelled or escaped; a failed send keeps the text and the category for another try.
class ReportProblemDialog : public QDialog {
    Q_OBJECT

public:
    ReportProblemDialog(Container& container, int appId, QWidget* parent = nullptr);

    int appId() const { return m_appId; }
    ReportCategory category() const { return m_category; }
    void setCategory(ReportCategory category);
    bool isSending() const { return m_sending; }
    bool canSend() const { return m_canSend; }

    QPlainTextEdit* editor() const { return m_editor; }
    QComboBox* categoryBox() const { return m_categoryBox; }
    KitButton* cancelButton() const { return m_cancel; }
    KitButton* sendButton() const { return m_send; }

    // Sends the report (the "Send report" button's action).
    void sendReport();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> send(QPointer<ReportProblemDialog> self, QPointer<QWidget> window, Container* container,
                              int appId, QString version, QString category, QString steamId, QString message);
    void textChanged();
    void enforceLimit();
    void setSending(bool sending);
    void updateActions();
    void applyPalette();

    Container* m_container;
    int m_appId;
    ReportCategory m_category = ReportCategory::other;
    bool m_sending = false;
    bool m_canSend = false;
    bool m_closed = false;
    bool m_composing = false;

    QComboBox* m_categoryBox;
    QPlainTextEdit* m_editor;
    KitButton* m_cancel;
    KitButton* m_send;
};

} // namespace kestrovin
