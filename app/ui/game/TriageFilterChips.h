#pragma once

#include "app/core/model/TriageBucket.h"
#include "app/ui/kit/ClickableSurface.h"

#include <QSet>

#include <functional>
#include <map>

namespace kestrovin {

// One bucket's chip, "MISSABLE · 3": tinted and outlined in the bucket's colour while
// the bucket shows, plain with muted text while it is hidden.
class TriageFilterChip : public ClickableSurface {
    Q_OBJECT
public:
    TriageFilterChip(TriageBucket bucket, QWidget* parent = nullptr);

    TriageBucket bucket() const { return m_bucket; }
    void setState(int count, bool active);
    int count() const { return m_count; }
    bool isActive() const { return m_active; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TriageBucket m_bucket;
    int m_count = 0;
    bool m_active = true;
};

// A wrapping row of one chip per bucket that has locked rows, in bucket order. A tap
// hides or shows the chip's bucket.
class TriageFilterChips : public QWidget {
    Q_OBJECT
public:
    using OnToggle = std::function<void(TriageBucket)>;

    TriageFilterChips(OnToggle onToggle, QWidget* parent = nullptr);

    void setCounts(const std::map<TriageBucket, int>& counts, const QSet<TriageBucket>& hidden);
    // The chips shown, in order.
    QList<TriageFilterChip*> shownChips() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the shown chips in rows over `width`; answers the height they take.
    int arrange(int width, bool apply) const;

    OnToggle m_onToggle;
    std::map<TriageBucket, TriageFilterChip*> m_chips;
};

} // namespace kestrovin
