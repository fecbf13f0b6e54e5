#pragma once

class QFrame;
class QWidget;

// A sunken horizontal line between a view's header and its content.
QFrame* dividerLine(QWidget* parent);
