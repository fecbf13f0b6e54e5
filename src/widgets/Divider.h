#pragma once

class QFrame;
class QWidget;

// A sunken horizontal line between a view's header and its content.
QFrame* dividerLine(QWidget* parent);
// A faint one-pixel line between the sections of a pane drawn on the text background.
QFrame* hairlineDivider(QWidget* parent);
