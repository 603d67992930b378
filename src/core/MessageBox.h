#pragma once

#include <string_view>

// Modal message boxes. When the program runs headless (set by the program,
// or the environment variable CORVANE_HEADLESS, or no display at all) the
// text goes to standard error instead, so nothing ever blocks a script or a
// test waiting for a click.
namespace MessageBox {

enum class Icon { Information, Warning, Error };

void Show(std::string_view title, std::string_view text, Icon icon);
// The box alone, for a text that is on standard error already: false when no
// box could be shown (headless, or the display refused it).
bool TryShow(std::string_view title, std::string_view text, Icon icon);

bool IsHeadless();
void SetHeadless(bool headless);

} // namespace MessageBox
