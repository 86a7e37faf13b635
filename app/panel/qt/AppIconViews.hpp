#pragma once

// A terminal application's icon at a square size: the image the workspace
// gave, stretched to the square, or the "terminal" symbol fitted into it.
// AppIcon asks the window's running process at every paint; BundleIcon
// goes through the grow-only cache by bundle identifier. Decoded images are
// kept per image and size, so repainting many chips decodes nothing again.

#include "app/panel/AppIcons.hpp"

#include <QWidget>

#include <optional>
#include <string>

class QPainter;
class QRectF;

namespace corvane {

namespace IconPainting {
// Paints the image into `bounds`, or the fallback symbol when there is none
// or it cannot be decoded.
void paint(QPainter& painter, const QRectF& bounds, const std::optional<IconImage>& image);
} // namespace IconPainting

class AppIcon final : public QWidget {
public:
    AppIcon(AppIcons& icons, Pid pid, double size, QWidget* parent = nullptr);
    void setPid(Pid pid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcons& icons_;
    Pid pid_;
    double size_;
};

class BundleIcon final : public QWidget {
public:
    BundleIcon(AppIcons& icons, std::string bundleID, double size, QWidget* parent = nullptr);
    void setBundleID(std::string bundleID);
    const std::string& bundleID() const { return bundleID_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcons& icons_;
    std::string bundleID_;
    double size_;
};

} // namespace corvane
