// The keyboard of a price field with a list of suggested prices: which keys
// open, move through, apply or close the list, and which go on to the field
// and the page.
#pragma once

#include "container/Json.h"

#include <optional>

class PriceSuggestionKeys {
  public:
    enum class Key { down, up, enter, escape, other };
    enum class Effect {
        ignored,  // the key goes on to the field and the page
        handled,  // the list changed (opened, moved or closed)
        apply,    // apply the highlighted suggestion; the list closes
        moveNext, // no suggestions: the focus moves on
    };

    // Opens the list; the highlight starts on the first entry equal to the
    // row's price (none when no entry equals it).
    void open(const Json& suggestions, double price);
    void close();
    bool isOpen() const { return m_open; }
    int highlighted() const { return m_highlight; }

    Effect press(Key key, const Json& suggestions, double price);

    static double amountOf(const Json& suggestion);
    // The first entry equal to the price, or -1.
    static int currentIndex(const Json& suggestions, double price);

  private:
    bool m_open = false;
    int m_highlight = -1;
};
