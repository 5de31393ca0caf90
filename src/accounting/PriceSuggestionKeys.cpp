#include "accounting/PriceSuggestionKeys.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"

#include <algorithm>

double PriceSuggestionKeys::amountOf(const Json& suggestion) {
    if (!suggestion.is_object() || !suggestion.contains("Amount")) return 0;
    return AmountText::parseAmount(JsonFields::anyTextOf(suggestion, "Amount"));
}

int PriceSuggestionKeys::currentIndex(const Json& suggestions, double price) {
    if (!suggestions.is_array()) return -1;
    for (std::size_t i = 0; i < suggestions.size(); ++i)
        if (amountOf(suggestions[i]) == price) return int(i);
    return -1;
}

void PriceSuggestionKeys::open(const Json& suggestions, double price) {
    if (m_open) return;
    m_open = true;
    m_highlight = currentIndex(suggestions, price);
}

void PriceSuggestionKeys::close() {
    m_open = false;
    m_highlight = -1;
}

PriceSuggestionKeys::Effect PriceSuggestionKeys::press(Key key, const Json& suggestions, double price) {
    const int count = suggestions.is_array() ? int(suggestions.size()) : 0;
    switch (key) {
    case Key::down:
    case Key::up:
        if (count == 0) return Effect::ignored;
        if (!m_open) {
            m_open = true;
            m_highlight = key == Key::down ? 0 : count - 1;
        } else if (m_highlight < 0) {
            m_highlight = 0;
        } else {
            m_highlight = std::clamp(m_highlight + (key == Key::down ? 1 : -1), 0, count - 1);
        }
        return Effect::handled;
    case Key::enter:
        if (m_open) {
            if (m_highlight < 0) {
                close();
                return Effect::handled;
            }
            return Effect::apply;
        }
        if (count == 0) return Effect::moveNext;
        open(suggestions, price);
        if (m_highlight < 0) m_highlight = 0;
        return Effect::handled;
    case Key::escape:
        if (!m_open) return Effect::ignored;
        close();
        return Effect::handled;
    case Key::other:
        return Effect::ignored;
    }
    return Effect::ignored;
}
