#pragma once

// The small views that draw layouts: the diagram (a layout's miniature in a
// screen outline), the tile of the panel's Layouts section around it, and
// the image that follows the pointer while a tile is dragged.

#include "app/layouts/LayoutDiagram.hpp"
#include "app/panel/qt/PressableStyle.hpp"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QPainter;

namespace corvane {

class HoverIconButton;

// Paints the diagram into `bounds`, keeping its shape.
void paintLayoutDiagram(QPainter& painter, const QRectF& bounds, const LayoutDiagram& diagram);

class LayoutDiagramView final : public QWidget {
public:
    LayoutDiagramView(LayoutDiagram diagram, QSize size, QWidget* parent = nullptr);
    void setDiagram(LayoutDiagram diagram);
    const LayoutDiagram& diagram() const { return diagram_; }
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutDiagram diagram_;
    QSize size_;
};

// A tile: the diagram with the title and the hotkey under it, tinted while
// focused, with a pencil button in its corner while hovered when it can be
// edited. Assistive technology presses it and has its "Edit" action, which
// does nothing on a tile that cannot be edited.
class LayoutTile final : public PanelButton {
public:
    struct Fields {
        QString title;
        std::vector<Rect> frames;
        std::optional<QString> hotkey;
        bool focused = false;
        QString dragPayload{}; // empty: the tile cannot be dragged
    };

    static constexpr const char* editActionName = "Edit";

    LayoutTile(Fields fields, std::function<void()> action, std::function<void()> onEdit, QWidget* parent = nullptr);
    void set(Fields fields);
    const Fields& fields() const { return fields_; }
    HoverIconButton* editButton() const { return edit_; }
    // What the pencil does; nothing without an edit action.
    void edit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What a drag of the tile carries and shows.
    QMimeData* dragData() const;
    QPixmap dragImage() const;

protected:
    QPainterPath hitShape() const override;
    void paintButton(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void updateEditButton();

    Fields fields_;
    std::function<void()> onEdit_;
    HoverIconButton* edit_ = nullptr;
    std::optional<QPoint> pressedAt_;
};

// The drag image of a tile: its diagram, highlighted, over its title.
QPixmap layoutDragPreview(const QString& title, const std::vector<Rect>& frames, qreal devicePixelRatio);

} // namespace corvane
