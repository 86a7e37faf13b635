/*
 * Checks the conversion between screen coordinates with y pointing up and AX coordinates with y
 * pointing down, the choice of a display for a rectangle or point, and the scaling of rectangles
 * to fractions of an area. The flip depends on the height of the first display, so the order in
 * the list matters, and it also settles ties. The display tests share five displays placed around
 * the primary and give their inputs in AX coordinates.
 */
#include "core/arrange/Desktop.hpp"
#include "core/arrange/UnitRect.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

// Compares the fields one by one, because rectangle equality treats a negative size as equal to
// its standard form and would hide a result that was not standardised.
void expectRect(const Rect& r, double x, double y, double w, double h) {
    EXPECT_EQ(r.origin.x, x);
    EXPECT_EQ(r.origin.y, y);
    EXPECT_EQ(r.size.width, w);
    EXPECT_EQ(r.size.height, h);
}

// The visible frame is 25 points shorter than the full one, and as y points up here, the missing
// strip is at the top.
const DisplayInfo primary{"main", "Built-in", Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1055)};
const DisplayInfo right{"right", "Right", Rect(1920, 500, 1280, 1024), Rect(1920, 500, 1280, 1024)};
// Above the primary (screen y up), left of it, and below it.
const DisplayInfo above{"above", "Above", Rect(0, 1080, 1920, 1200), Rect(0, 1080, 1920, 1175)};
const DisplayInfo left{"left", "Left", Rect(-1600, 0, 1600, 900), Rect(-1600, 0, 1600, 900)};
const DisplayInfo below{"below", "Below", Rect(200, -768, 1024, 768), Rect(200, -768, 1024, 768)};

std::string idOf(const std::optional<DisplayInfo>& d) { return d ? d->id : "none"; }

// Without displays the height used for the flip is 0, so converting a point merely negates y, and
// each lookup returns nothing.
TEST(Desktop, NoDisplays) {
    const Desktop desktop;
    EXPECT_EQ(desktop.primaryHeight(), 0);
    EXPECT_EQ(desktop.toAX(Point{10, 20}), (Point{10, -20}));
    EXPECT_FALSE(desktop.displayWithID("main"));
    EXPECT_FALSE(desktop.displayForAXRect(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(desktop.displayAtAXPoint(Point{0, 0}));
}

TEST(Desktop, ConversionFlipsWithThePrimaryHeight) {
    const Desktop desktop{{primary, right, above, left, below}};
    EXPECT_EQ(desktop.primaryHeight(), 1080);
    // The new y is the primary height minus the old y and the rectangle's height: 1080 - 80 - 600
    // = 400. The same sum turns 400 back into 80, so both directions share it.
    expectRect(desktop.toAX(Rect(100, 80, 800, 600)), 100, 400, 800, 600);
    expectRect(desktop.toCocoa(Rect(100, 400, 800, 600)), 100, 80, 800, 600);
    // The same rectangle given from its opposite corner; it has to be standardised before the
    // flip.
    expectRect(desktop.toAX(Rect(900, 680, -800, -600)), 100, 400, 800, 600);
    expectRect(desktop.axFrame(right), 1920, -444, 1280, 1024);
    // The display above the primary gets a negative y, 1080 - 1080 - 1200 = -1200, and the one
    // below starts at 1080.
    expectRect(desktop.axFrame(above), 0, -1200, 1920, 1200);
    expectRect(desktop.axVisibleFrame(above), 0, -1175, 1920, 1175);
    expectRect(desktop.axFrame(left), -1600, 180, 1600, 900);
    expectRect(desktop.axFrame(below), 200, 1080, 1024, 768);
    expectRect(desktop.axVisibleFrame(primary), 0, 25, 1920, 1055);
    EXPECT_EQ(desktop.toAX(Point{5, 1080}), (Point{5, 0}));
}

TEST(Desktop, DisplayOfARectangle) {
    const Desktop desktop{{primary, right, above, left, below}};
    struct Case {
        Rect rect;
        const char* display;
    };
    // The display with the largest overlap wins. Without any overlap the distance from the
    // rectangle's centre decides, and a null rectangle falls back to the first display.
    const Case cases[] = {
        {Rect(100, 100, 800, 600), "main"},
        // 40 % on the primary, 60 % on the right display.
        {Rect(1520, 0, 1000, 100), "right"},
        // Split exactly in half: the earlier display.
        {Rect(1420, 0, 1000, 100), "main"},
        {Rect(100, -300, 200, 200), "above"},
        {Rect(-500, 400, 200, 200), "left"},
        {Rect(300, 1500, 200, 200), "below"},
        // In the gap left of the lower display, nearest to its centre.
        {Rect(0, 1700, 100, 100), "below"},
        // Touching the primary's right edge and the right display's bottom
        // edge: touches count for nothing, the centre is nearer the right one.
        {Rect(1920, 580, 100, 50), "right"},
        {Rect(1920, -600, 100, 100), "above"},
        {Rect::null(), "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idOf(desktop.displayForAXRect(c.rect)), c.display) << c.rect.origin.x << "," << c.rect.origin.y;
}

TEST(Desktop, DisplayOfAPointIsHalfOpen) {
    const Desktop desktop{{primary, right, above, left, below}};
    struct Case {
        Point point;
        const char* display;
    };
    // A display owns its left and top edges but not its right and bottom ones, so a point on a
    // shared border has one owner: x = 1920 belongs to the right display and y = 1080 to the lower
    // one.
    const Case cases[] = {
        {{1920, 100}, "right"},  {{1919.5, 100}, "main"}, {{0, 0}, "main"},   {{0, -0.5}, "above"},
        {{-1, 500}, "left"},     {{500, 1080}, "below"},  {{100, 1079}, "main"},
        // Outside everything: the nearest display; ties keep the earlier one.
        {{5000, 0}, "right"},    {{-1700, 100}, "left"}, {{1920, 1200}, "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idOf(desktop.displayAtAXPoint(c.point)), c.display) << c.point.x << "," << c.point.y;
    EXPECT_EQ(idOf(desktop.displayWithID("left")), "left");
    // Ids are compared with case, so the display's name does not find it.
    EXPECT_EQ(idOf(desktop.displayWithID("Left")), "none");
}

TEST(UnitRect, NormalizeAndDenormalize) {
    expectRect(UnitRect::normalize(Rect(756, 25, 756, 920), Rect(0, 25, 1512, 920)), 0.5, 0, 0.5, 1);
    // An area with a zero or NaN side cannot be divided by, so the result is a zero rectangle
    // instead of infinities or NaN.
    expectRect(UnitRect::normalize(Rect(1, 2, 3, 4), Rect(0, 0, 0, 100)), 0, 0, 0, 0);
    expectRect(UnitRect::normalize(Rect(1, 2, 3, 4), Rect(0, 0, 100, 0)), 0, 0, 0, 0);
    expectRect(UnitRect::normalize(Rect(1, 2, 3, 4), Rect(0, 0, std::numeric_limits<double>::quiet_NaN(), 1)), 0, 0,
               0, 0);
    // Outside 0...1 is kept.
    expectRect(UnitRect::normalize(Rect(-100, 0, 200, 50), Rect(0, 0, 100, 100)), -1, 0, 2, 0.5);
    expectRect(UnitRect::denormalize(Rect(0.5, 0, 0.5, 1), Rect(0, 25, 1512, 920)), 756, 25, 756, 920);
    expectRect(UnitRect::denormalize(Rect(1, 0, -0.5, 1), Rect(0, 25, 1512, 920)), 756, 25, 756, 920);
    // The edges are rounded, not the size. The sides at 333.33 and 666.67 become 333 and 667,
    // giving a width of 334, so the next third starts exactly where this one ends. Vertically, 25
    // + 437.5 = 462.5 becomes 463, giving a height of 438.
    expectRect(UnitRect::denormalize(Rect(1.0 / 3, 0, 1.0 / 3, 0.5), Rect(0, 25, 1000, 875)), 333, 25, 334, 438);
}

} // namespace
} // namespace corvane
