#pragma once

#include <QtGlobal>

namespace kestrovin {

// Where an unlock card is at one moment of its 3.6 s: it fades in over the first tenth
// while it drops from 36 px above at 92 % size (overshooting a little), stays, and fades
// out over the last 12 %.
struct UnlockToastTransform {
    qreal opacity = 0;
    // About the card's centre.
    qreal scale = 1;
    // Vertical offset in px; negative is up.
    qreal dy = 0;
};

// `t` is the card's animation value, 0 to 1.
UnlockToastTransform unlockToastTransform(qreal t);

} // namespace kestrovin
