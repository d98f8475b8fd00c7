#pragma once

#include "app/ui/kit/ChoiceChip.h"

#include <QHBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovin {

// A row, only as wide as its chips, of one ChoiceChip per option in the given order.
// A chip is selected when its option equals `selected` (a value that is no option
// selects none); a tap calls `onSelected` with the chip's option, also when it is the
// selected one already. New options or a new selection reuse the chips already shown.
template<typename T>
class ChoiceGroup : public QWidget {
public:
    using LabelOf = std::function<QString(const T&)>;
    using OnSelected = std::function<void(const T&)>;

    ChoiceGroup(std::vector<T> options, std::optional<T> selected, LabelOf labelOf, OnSelected onSelected,
                QWidget* parent = nullptr)
        : QWidget(parent)
        , m_labelOf(std::move(labelOf))
        , m_onSelected(std::move(onSelected))
    {
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(6);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_selected = std::move(selected);
        setOptions(std::move(options));
    }

    const std::vector<T>& options() const { return m_options; }
    const std::optional<T>& selected() const { return m_selected; }
    const std::vector<ChoiceChip*>& chips() const { return m_chips; }

    void setOptions(std::vector<T> options)
    {
        m_options = std::move(options);
        while (m_chips.size() > m_options.size()) {
            delete m_chips.back();
            m_chips.pop_back();
        }
        while (m_chips.size() < m_options.size()) {
            const std::size_t index = m_chips.size();
            auto* chip = new ChoiceChip(QString(), false, [this, index] { chipTapped(index); }, this);
            m_layout->addWidget(chip);
            m_chips.push_back(chip);
        }
        refreshChips();
    }

    void setSelected(std::optional<T> selected)
    {
        m_selected = std::move(selected);
        refreshChips();
    }

private:
    void refreshChips()
    {
        for (std::size_t i = 0; i < m_chips.size(); ++i) {
            m_chips[i]->setLabel(m_labelOf(m_options[i]));
            m_chips[i]->setSelected(m_selected.has_value() && *m_selected == m_options[i]);
        }
    }

    void chipTapped(std::size_t index)
    {
        if (index < m_options.size() && m_onSelected) {
            const T option = m_options[index];
            const OnSelected onSelected = m_onSelected;
            onSelected(option);
        }
    }

    LabelOf m_labelOf;
    OnSelected m_onSelected;
    QHBoxLayout* m_layout = nullptr;
    std::vector<T> m_options;
    std::optional<T> m_selected;
    std::vector<ChoiceChip*> m_chips;
};

} // namespace kestrovin
