/*
 * Forwards each call on an element to the shared reference behind it. Without a reference, calls
 * that return a status answer invalidUIElement, setting the time-out does nothing and the hash is
 * 0, so callers need no null check of their own.
 */
#include "app/windows/platform/Accessibility.hpp"

namespace corvane {

AXError AXElement::copyAttributeValue(std::string_view attribute, AXValue& value) const {
    return ref_ ? ref_->copyAttributeValue(attribute, value) : AXError::invalidUIElement;
}

AXError AXElement::setAttributeValue(std::string_view attribute, const AXValue& value) const {
    return ref_ ? ref_->setAttributeValue(attribute, value) : AXError::invalidUIElement;
}

AXError AXElement::performAction(std::string_view action) const {
    return ref_ ? ref_->performAction(action) : AXError::invalidUIElement;
}

void AXElement::setMessagingTimeout(double seconds) const {
    if (ref_) {
        ref_->setMessagingTimeout(seconds);
    }
}

AXError AXElement::windowNumber(WindowNumber& number) const {
    return ref_ ? ref_->windowNumber(number) : AXError::invalidUIElement;
}

std::uint64_t AXElement::hash() const {
    return ref_ ? ref_->hash() : 0;
}

// Two empty elements are equal, and an empty one never equals a filled one. A shared reference
// settles the answer before equals is asked.
bool operator==(const AXElement& a, const AXElement& b) {
    if (!a.ref_ || !b.ref_) {
        return !a.ref_ && !b.ref_;
    }
    return a.ref_ == b.ref_ || a.ref_->equals(*b.ref_);
}

} // namespace corvane
