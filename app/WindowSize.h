#pragma once

class QSize;
class QWidget;

// Gives a top-level window the size it wants, kept within the screen it will show on (its
// available area, less room for the window manager's frame): a lab PC's 1024 × 768 screen must
// show the whole window, its buttons included, and the layout shrinks the chart to fit.
void ResizeWithinScreen(QWidget* window, const QSize& wanted);
