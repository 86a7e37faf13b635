#pragma once

// Which of the panel's animations run while the system asks for less
// motion, and the turning of the busy mark.
//
// The panel spring (selection and expansion changes, editors, the offer
// card, the armed delete button, the selection mark) and the panel window's
// height animation happen at once under Reduce Motion, and the busy mark
// stands still. The window's fades and the 0.12 s ease-out of press, hover
// and focus changes run all the same.
//
// SpinnerTurn is the busy mark's rotation: one full turn every 0.9 s,
// counted from when the mark came on screen; shown again after being
// hidden it starts its turn anew. Whether it turns is decided when it is
// shown: Reduce Motion turned on later does not stop a turning mark, and
// turned off later does not start a still one.

namespace corvane {

namespace MotionRules {

enum class Motion {
    spring,       // the panel spring
    windowHeight, // the panel window following its content's height
    windowFade,   // the panel window fading in and out
    easeOut,      // press, hover and focus changes
    spinner,      // the busy mark turning
};

// Whether `motion` is animated; otherwise its change is made at once.
bool runs(Motion motion, bool reduceMotion);

// The ease-out of press, hover and focus changes.
constexpr double easeOutDuration = 0.12;
// The selection mark comes and goes by scaling from this factor (not 0, so
// the drawing keeps a direction) together with a fade.
constexpr double markHiddenScale = 0.00001;

} // namespace MotionRules

class SpinnerTurn {
public:
    static constexpr double period = 0.9; // seconds a turn
    // The drawn stretch of the outline, as fractions of it.
    static constexpr double arcStart = 0.1;
    static constexpr double arcEnd = 0.8;

    // The mark came on screen at `now` (seconds on any steady clock).
    void show(double now, bool reduceMotion);
    // The mark left the screen: it stands still until shown again.
    void hide();

    bool isTurning() const { return turning_; }
    // The rotation in degrees, 0 up to (not including) 360; 0 while still.
    double angle(double now) const;

private:
    bool turning_ = false;
    double start_ = 0;
};

} // namespace corvane
