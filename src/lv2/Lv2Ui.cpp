// The pedal as an LV2 UI (ui:X11UI): the plug-in's own editor, embedded in the host's window and
// talking to the plug-in only through its ports.
//
// The editor needs a processor to attach its controls to and to take the peak from. The UI keeps
// one of its own that never processes audio: a control the user moves changes that processor's
// parameter, which goes out through the host's write function; a port value from the host sets the
// parameter, which moves the control; the peak port raises its peak, which the editor's timer
// turns into the peak light.
//
// The framework runs on the host's UI thread, driven by the host's idle calls: every UI call
// (instantiate, port_event, idle, cleanup) comes on that thread, so it is the framework's message
// thread, and nothing here runs anywhere else. Each open UI holds the framework's GUI
// initialisation; when the last one closes, the framework shuts down (its timer thread, its X
// connection, its message queue) and starts afresh with the next one. This binary keeps its copy
// of the framework to itself (only lv2ui_descriptor is exported), so the plug-in's own binary,
// which may be loaded in the same process, never shares its state.

#include "lv2/Lv2Ports.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/ui/ui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace juce
{
// The framework's Linux event loop: dispatches whatever is ready (X events, posted messages and
// timer callbacks) and returns false when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace qx5::lv2
{
namespace
{

template <typename Data>
Data featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return static_cast<Data> ((*f)->data);
    return nullptr;
}

class PedalUi : private juce::AudioProcessorParameter::Listener
{
public:
    PedalUi (LV2UI_Write_Function writeFunction, LV2UI_Controller controllerToUse, void* parentWindow,
             const LV2UI_Resize* resize, const LV2UI_Touch* touchFeature)
        : write (writeFunction), controller (controllerToUse), touch (touchFeature)
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        for (auto* parameter : parameters())
            parameter->addListener (this);

        editor.reset (model.createEditorIfNeeded());
        editor->setOpaque (true);
        editor->addToDesktop (0, parentWindow);
        editor->setVisible (true);

        if (resize != nullptr)
        {
            const auto scale = editor->getPeer()->getPlatformScaleFactor();
            resize->ui_resize (resize->handle, juce::roundToInt (editor->getWidth() * scale),
                               juce::roundToInt (editor->getHeight() * scale));
        }
    }

    ~PedalUi() override
    {
        // A control held while the host closes the UI is let go, so the host automates it again.
        for (std::uint32_t i = 0; i < kNumParameters; ++i)
            if (grabbed[i])
                parameterGestureChanged ((int) i, false);

        for (auto* parameter : parameters())
            parameter->removeListener (this);

        model.editorBeingDeleted (editor.get());
    }

    LV2UI_Widget widget() const { return editor->getWindowHandle(); }

    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
    {
        if (format != 0 || size != sizeof (float) || buffer == nullptr)
            return;

        float value;
        std::memcpy (&value, buffer, sizeof (value));

        if (port == kPeak)
        {
            // Raised as the audio thread raises it; the editor's timer takes it. NaN is ignored.
            model.peakLevel.store (std::max (model.peakLevel.load(), value));
            return;
        }

        const auto index = port - kFirstParameterPort;
        if (port < kFirstParameterPort || index >= kNumParameters || ! std::isfinite (value))
            return;

        // Snapped and clamped as the parameter does it; not sent back to the host.
        auto& parameter = ranged ((int) index);
        const juce::ScopedValueSetter<bool> fromHost (settingHostValue, true);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    void idle()
    {
        // Bounded, so that a message that keeps posting another cannot hold the host's UI thread.
        constexpr int maxRounds = 64;
        for (int round = 0; round < maxRounds && juce::dispatchNextMessageOnSystemQueue (true); ++round) {}
    }

private:
    const juce::Array<juce::AudioProcessorParameter*>& parameters() const { return model.getParameters(); }

    // In host order, which is the order of the parameter ports.
    juce::RangedAudioParameter& ranged (int index) const
    {
        return *static_cast<juce::RangedAudioParameter*> (parameters()[index]);
    }

    void parameterValueChanged (int index, float normalisedValue) override
    {
        if (settingHostValue)
            return;

        const float value = ranged (index).convertFrom0to1 (normalisedValue);
        write (controller, portForParameter ((std::uint32_t) index), sizeof (value), 0, &value);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        grabbed[(size_t) index] = starting;
        if (touch != nullptr)
            touch->touch (touch->handle, portForParameter ((std::uint32_t) index), starting);
    }

    // Declared first so that it is the last to go: the framework shuts down after everything that
    // uses it.
    juce::ScopedJuceInitialiser_GUI framework;

    VelmorEnsembleProcessor model; // the editor's model only: it never processes audio
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;
    std::array<bool, kNumParameters> grabbed {};
    bool settingHostValue = false;
};

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function writeFunction,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (std::strcmp (pluginUri, kPluginUri) != 0 || writeFunction == nullptr || widget == nullptr)
        return nullptr;

    auto* ui = new PedalUi (writeFunction, controller, featureData<void*> (features, LV2_UI__parent),
                            featureData<const LV2UI_Resize*> (features, LV2_UI__resize),
                            featureData<const LV2UI_Touch*> (features, LV2_UI__touch));
    *widget = ui->widget();
    return ui;
}

void cleanup (LV2UI_Handle ui)
{
    delete static_cast<PedalUi*> (ui);
}

void portEvent (LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    static_cast<PedalUi*> (ui)->portEvent (port, size, format, buffer);
}

int idle (LV2UI_Handle ui)
{
    static_cast<PedalUi*> (ui)->idle();
    return 0;
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

} // namespace
} // namespace qx5::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    using namespace qx5::lv2;
    static const LV2UI_Descriptor descriptor { kUiUri, instantiate, cleanup, portEvent, extensionData };
    return index == 0 ? &descriptor : nullptr;
}
