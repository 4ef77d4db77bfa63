#pragma once
// Text of the memory card's state for the top bar.

#include <string>

// Localised text of the card state (0-15); without a card the no-card text.
std::string stringWithSDState(int sdState, bool hasSDCard);
// The string-table key behind it.
const char* sdStateKey(int sdState, bool hasSDCard);
