#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace rorizu::ui {

// What a slider drawn from pictures is to a screen reader: its value, its bounds, and the way to
// set it. Held by the slider's track widget as a child, where the accessibility factory finds it.
class SliderValue : public QObject {
    Q_OBJECT

public:
    struct Source {
        std::function<double()> current;
        std::function<double()> minimum;
        std::function<double()> maximum;
        std::function<void(double)> set;
    };
    SliderValue(QWidget* track, Source source);
    const Source& source() const { return source_; }

private:
    Source source_;
};

// Makes `track` a slider to screen readers (AT-SPI's slider role and Value), over `source`.
void ExposeAsSlider(QWidget* track, SliderValue::Source source);

}  // namespace rorizu::ui
