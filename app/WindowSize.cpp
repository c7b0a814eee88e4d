#include "app/WindowSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>

namespace {
// Room for the title bar and the borders, which the window's own size does not include.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
}  // namespace

void ResizeWithinScreen(QWidget* window, const QSize& wanted) {
    QSize size = wanted;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
        size = size.boundedTo(room).expandedTo(window->minimumSizeHint());
    }
    window->resize(size);
}
