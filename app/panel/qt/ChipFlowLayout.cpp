/*
 * Arranges widgets in wrapping rows by handing their size hints to the flow algorithm and copying
 * the frames it returns back onto the items. The layout owns its items but not the widgets inside
 * them. Measuring and placing share `sizes()`, so the height Qt asks for and the frames set later
 * come from the same numbers.
 */
#include "app/panel/qt/ChipFlowLayout.hpp"

#include <QWidget>

#include <cmath>

namespace corvane {

ChipFlowLayout::ChipFlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), flow_{spacing, lineSpacing} {
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout() {
    for (QLayoutItem* item : items_)
        delete item;
}

void ChipFlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* ChipFlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Ownership of the item passes to the caller; an index out of range gives null and changes
// nothing.
QLayoutItem* ChipFlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// An unchanged list returns early and causes no new layout pass. Otherwise the old items are
// deleted, while their widgets live on and may be wrapped again.
void ChipFlowLayout::setWidgets(const std::vector<QWidget*>& widgets) {
    bool same = widgets.size() == items_.size();
    for (std::size_t i = 0; same && i < widgets.size(); ++i)
        same = items_[i]->widget() == widgets[i];
    if (same) return;
    for (QLayoutItem* item : items_)
        delete item;
    items_.clear();
    for (QWidget* widget : widgets)
        items_.push_back(new QWidgetItem(widget));
    invalidate();
}

std::vector<Size> ChipFlowLayout::sizes() const {
    std::vector<Size> sizes;
    sizes.reserve(items_.size());
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue; // hidden: takes no place
        const QSize hint = item->sizeHint();
        sizes.push_back(Size{static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    return sizes;
}

int ChipFlowLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(flow_.sizeThatFits(width, sizes()).height));
}

QSize ChipFlowLayout::sizeHint() const {
    const Size size = flow_.sizeThatFits(std::nullopt, sizes());
    return QSize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
}

QSize ChipFlowLayout::minimumSize() const {
    return QSize(0, 0);
}

// `frames` has no entry for a hidden item, so `next` advances apart from the loop: with the second
// of three items hidden, the third takes `frames[1]`. The skip here must match the one in
// `sizes()`.
void ChipFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto frames = flow_.placeSubviews(Rect(rect.x(), rect.y(), rect.width(), rect.height()), sizes());
    std::size_t next = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const Rect& f = frames[next++];
        item->setGeometry(QRect(static_cast<int>(f.origin.x), static_cast<int>(f.origin.y),
                                static_cast<int>(f.size.width), static_cast<int>(f.size.height)));
    }
}

} // namespace corvane
