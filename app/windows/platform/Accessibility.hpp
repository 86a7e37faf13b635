#pragma once

// The Accessibility surface other applications' windows are reached through,
// kept in its own shape: elements, attributes named by strings, typed values
// and result codes. The window layer's rules (role and subrole filters, the
// time-out distinction, the menu walk, the size-position-size order) are
// written in these terms.

#include "core/base/Geometry.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

using Pid = std::int32_t;
using WindowNumber = std::uint32_t;
using SpaceID = std::uint64_t;

// Result codes of Accessibility calls. The window layer tells apart success,
// "no value", "attribute unsupported" and everything else, which counts as the
// application not answering (cannotComplete is also the messaging time-out).
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    invalidUIElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationAlreadyRegistered = -25209,
    noValue = -25212,
};

class AXElement;

// A value of a kind none of the window layer's reads accept.
struct AXOther {
    friend bool operator==(const AXOther&, const AXOther&) = default;
};

// An attribute value. monostate: the read succeeded with no value. bool,
// int64_t and double are numbers; Point, Size and Rect are geometry values of
// the kinds point (1), size (2) and rect (3).
using AXValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, Point, Size, Rect,
                             AXElement, std::vector<AXElement>, AXOther>;

class AXElementRef {
public:
    virtual ~AXElementRef() = default;
    virtual AXError copyAttributeValue(std::string_view attribute, AXValue& value) const = 0;
    virtual AXError setAttributeValue(std::string_view attribute, const AXValue& value) const = 0;
    virtual AXError performAction(std::string_view action) const = 0;
    // How long calls on this element wait for the application to answer.
    virtual void setMessagingTimeout(double seconds) const = 0;
    // The window server's number of a window element.
    virtual AXError windowNumber(WindowNumber& number) const = 0;
    virtual bool equals(const AXElementRef& other) const = 0;
    virtual std::uint64_t hash() const = 0;
};

// A reference to one element of another application (an application, a
// window, a menu item, a button). Two references to the same element compare
// equal. A default-constructed element refers to nothing; every call on it
// fails with invalidUIElement.
class AXElement {
public:
    AXElement() = default;
    explicit AXElement(std::shared_ptr<const AXElementRef> ref) : ref_(std::move(ref)) {}

    AXError copyAttributeValue(std::string_view attribute, AXValue& value) const;
    AXError setAttributeValue(std::string_view attribute, const AXValue& value) const;
    AXError performAction(std::string_view action) const;
    void setMessagingTimeout(double seconds) const;
    AXError windowNumber(WindowNumber& number) const;
    std::uint64_t hash() const;

    const std::shared_ptr<const AXElementRef>& ref() const { return ref_; }
    explicit operator bool() const { return static_cast<bool>(ref_); }

    friend bool operator==(const AXElement& a, const AXElement& b);

private:
    std::shared_ptr<const AXElementRef> ref_;
};

// One application's notification registrations. Notifications are delivered
// on the main loop, and only while the observer is added to it. Destroying
// the observer removes it from the loop and drops its registrations.
class AXObserver {
public:
    virtual ~AXObserver() = default;
    virtual AXError addNotification(const AXElement& element, std::string_view notification) = 0;
    virtual void addToRunLoop() = 0;
    virtual void removeFromRunLoop() = 0;
};

class Accessibility {
public:
    // The element the notification is about and the notification's name.
    using ObserverCallback = std::function<void(const AXElement& element, const std::string& notification)>;

    virtual ~Accessibility() = default;

    // The plain trust check.
    virtual bool isProcessTrusted() = 0;
    // The trust check that also shows the system's permission prompt.
    virtual bool isProcessTrustedWithPrompt() = 0;

    virtual AXElement createApplication(Pid pid) = 0;

    // Nullptr when the observer cannot be created.
    virtual std::unique_ptr<AXObserver> createObserver(Pid pid, ObserverCallback callback) = 0;
};

} // namespace corvane
