#pragma once

#include <QFont>
#include <optional>

// The font at the factor's size (point or pixel sized alike), in the weight when one is given.
QFont scaledFont(const QFont& base, qreal factor, std::optional<QFont::Weight> weight = std::nullopt);
// The system's fixed-width font at the base's size.
QFont monospacedFont(const QFont& base);
// The caption font: the small text of badges and tracking counts.
QFont captionFont(const QFont& base = QFont());
