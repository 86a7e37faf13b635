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

// A square of `size` showing what image() answers at each paint.
class IconView : public QWidget {
public:
    IconView(AppIcons& icons, double size, QWidget* parent);
    QSize sizeHint() const override;
    // Draws the icon at this opacity.
    void setOpacity(double opacity);

protected:
    virtual std::optional<IconImage> image() const = 0;
    void paintEvent(QPaintEvent* event) override;

    AppIcons& icons_;

private:
    double size_;
    double opacity_ = 1;
};

class AppIcon final : public IconView {
public:
    AppIcon(AppIcons& icons, Pid pid, double size, QWidget* parent = nullptr);
    void setPid(Pid pid);

protected:
    std::optional<IconImage> image() const override { return icons_.forProcess(pid_); }

private:
    Pid pid_;
};

class BundleIcon final : public IconView {
public:
    BundleIcon(AppIcons& icons, std::string bundleID, double size, QWidget* parent = nullptr);
    void setBundleID(std::string bundleID);
    const std::string& bundleID() const { return bundleID_; }

protected:
    std::optional<IconImage> image() const override { return icons_.forBundleID(bundleID_); }

private:
    std::string bundleID_;
};

} // namespace corvane
