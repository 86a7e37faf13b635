#pragma once

// The chips' wrapping row layout on Qt: every item at its size hint, placed
// by the pure flow algorithm; the height follows the width.

#include "app/panel/FlowLayout.hpp"

#include <QLayout>

#include <vector>

namespace corvane {

class ChipFlowLayout final : public QLayout {
public:
    ChipFlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~ChipFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // The widgets (children of the layout's widget) in this order, in place
    // of the items before.
    void setWidgets(const std::vector<QWidget*>& widgets);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<Size> sizes() const;

    FlowLayout flow_;
    std::vector<QLayoutItem*> items_;
};

} // namespace corvane
