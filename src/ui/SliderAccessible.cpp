/*
 * Lets assistive tools read and move the two picture-drawn sliders of TForm1. ExposeAsSlider hangs
 * a SliderValue, a set of callbacks, on the track widget; when Qt asks for that widget's
 * accessible object, SliderFactory finds the child and wraps it in a SliderAccessible. No value is
 * stored on the way: reads and writes run the callbacks, which go to the form's playback state and
 * volume.
 */
#include "ui/SliderAccessible.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QWidget>
#include <cmath>
#include <memory>

#include "playback/Sliders.h"
#include "ui/Unit1.h"

namespace rorizu::ui {

namespace {

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    SliderAccessible(QWidget* track, const SliderValue& value)
        : QAccessibleWidget(track, QAccessible::Slider), value_(value)
    {}

    // The cast matters: with two bases, the value interface lies at another address than this, and
    // a void pointer can no longer be adjusted.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return value_.source().current(); }
    void setCurrentValue(const QVariant& value) override
    {
        // Text that is no number is ignored, and so is NaN, which would pass through the clamp
        // unchanged.
        bool number = false;
        const double wanted = value.toDouble(&number);
        if (!number || std::isnan(wanted)) return;
        // The bounds are asked for anew, so a value is held to the track loaded now; a volume of
        // 130 becomes 100.
        value_.source().set(std::clamp(wanted, value_.source().minimum(), value_.source().maximum()));
    }
    QVariant maximumValue() const override { return value_.source().maximum(); }
    QVariant minimumValue() const override { return value_.source().minimum(); }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    const SliderValue& value_;
};

QAccessibleInterface* SliderFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    // Direct children only, or a window holding a track would pass for a slider itself. Null
    // leaves the object to the other factories.
    const auto* value = widget->findChild<SliderValue*>(QString(), Qt::FindDirectChildrenOnly);
    return value ? new SliderAccessible(widget, *value) : nullptr;
}

}  // namespace

SliderValue::SliderValue(QWidget* track, Source source) : QObject(track), source_(std::move(source)) {}

void ExposeAsSlider(QWidget* track, SliderValue::Source source)
{
    static const bool installed = [] {
        QAccessible::installFactory(SliderFactory);
        return true;
    }();
    (void)installed;
    // Owned by the track, which the factory asks for it.
    auto value = std::make_unique<SliderValue>(track, std::move(source));
    // The track already owns the value as its parent; without the release it would be deleted on
    // return.
    value.release();
}

void TForm1::ExposeSliders()
{
    // Seconds of the track, set through the thumb's whole gesture, as a drag ends.
    ExposeAsSlider(Image3, {
                               [this] { return parts_.store.Position() / 1000.0; },
                               [] { return 0.0; },
                               [this] { return parts_.store.Max() / 1000.0; },
                               [this](double seconds) {
                                   const auto ms = static_cast<std::int32_t>(std::lround(seconds * 1000));
                                   commands_.Handle([ms](Player& p) { SeekToPosition(p, ms); });
                                   commands_.RequestTick();
                               },
                           });
    // Per cent of the system's output volume, both channels, as the thumb sets it.
    ExposeAsSlider(Image9, {
                               [this] { return (GetWaveVolume(parts_.volume) & 0xFFFFu) / 655.35; },
                               [] { return 0.0; },
                               [] { return 100.0; },
                               [this](double percent) {
                                   // 40 per cent gives 26214, and 100 gives 65535, the most that
                                   // 16 bits hold.
                                   const auto level = static_cast<std::uint32_t>(std::lround(percent * 655.35));
                                   commands_.Handle([level](Player& p) {
                                       // The same level in the low and the high half: 0x6666
                                       // becomes 0x66666666.
                                       SetWaveVolume(p.volume, level + level * 65536u);
                                       SyncVolumeThumb(p);
                                   });
                               },
                           });
}

}  // namespace rorizu::ui
