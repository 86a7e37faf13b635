#include "app/settings/ToggleIllustration.hpp"

namespace corvane {

ToggleIllustration::ToggleIllustration(MainLoop& loop) : loop_(loop) {}

ToggleIllustration::~ToggleIllustration() = default;

void ToggleIllustration::start() {
    if (isRunning()) return;
    tasks_.start(loop_, rounds());
}

void ToggleIllustration::stop() {
    if (!isRunning()) return;
    tasks_.cancelAll();
    // The round's remaining beats without waiting: the last one is the
    // reset, so the picture is left at rest.
    apply(round.back());
}

Task<void> ToggleIllustration::rounds() {
    for (;;) {
        for (const Beat& beat : round) {
            co_await sleep(loop_, beat.wait);
            apply(beat);
        }
    }
}

void ToggleIllustration::apply(const Beat& beat) {
    animation_ = beat.animation;
    state_.set(beat.state);
}

} // namespace corvane
