/*
 * Builds the manual's labelled picture of the pedal from the plug-in's real editor. A processor
 * and its editor are created, and each control in kControls is located by briefly flipping its
 * parameter and seeing which child component changes. The four lights come from the editor's fixed
 * positions as round parts, and the editor is snapshotted at twice its size into PNG bytes. Parts
 * are added in kControls order, then the lights.
 */
#include "Pedal.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "artwork/Shapes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qx5::manual
{

const std::array<Control, 8> kControls { {
    { ParamIDs::level, "Level", "Level", "level" },
    { ParamIDs::intensity, "Intensity", "Intensity", "intensity" },
    { ParamIDs::depth, "Depth", "Depth", "depth" },
    { ParamIDs::rate, "Rate", "Rate", "rate" },
    { ParamIDs::mode, "Mode", "Mode footswitch", "mode" },
    { ParamIDs::input, "Input", "Input switch", "input" },
    { ParamIDs::output, "Output", "Output switch", "output" },
    { ParamIDs::on, "Effect", "Effect footswitch", "effect" },
} };

namespace
{
    // Where the editor put the control attached to the parameter: the one child of the editor whose
    // value follows when the parameter moves.
    juce::Rectangle<float> placeOfControl (juce::Component& editor, juce::RangedAudioParameter& parameter)
    {
        // Sliders report their value and buttons 1 or 0; any other child reads 0 every time, so it
        // can never count as moved.
        const auto stateOf = [] (juce::Component& child) {
            if (auto* slider = dynamic_cast<juce::Slider*> (&child))
                return slider->getValue();
            if (auto* button = dynamic_cast<juce::Button*> (&child))
                return button->getToggleState() ? 1.0 : 0.0;
            return 0.0;
        };

        std::vector<double> before;
        for (auto* child : editor.getChildren())
            before.push_back (stateOf (*child));

        const auto original = parameter.getValue();
        // The parameter is flipped to the far end: one at 0.3 goes to 1.0, one at 0.7 to 0.0, so
        // the attached control must change wherever it starts.
        parameter.setValueNotifyingHost (original < 0.5f ? 1.0f : 0.0f);
        const auto& children = editor.getChildren();
        const auto moved = std::find_if (children.begin(), children.end(), [&] (juce::Component* child) {
            // indexOf maps each child back to the state recorded for it before the flip.
            return stateOf (*child) != before[(size_t) children.indexOf (child)];
        });
        // The parameter is restored before the check below, so it is left as it was found even
        // when no control matches.
        parameter.setValueNotifyingHost (original);

        if (moved == children.end())
            throw std::runtime_error ("no control of the editor follows the parameter " + parameter.getParameterID().toStdString());
        return (*moved)->getBounds().toFloat();
    }
}

MarkedPicture markedPedal()
{
    VelmorEnsembleProcessor processor;
    // The deleter tells the processor before deleting the editor, so the processor drops its
    // pointer to it.
    const auto close = [&processor] (juce::AudioProcessorEditor* editor) {
        processor.editorBeingDeleted (editor);
        delete editor;
    };
    const std::unique_ptr<juce::AudioProcessorEditor, decltype (close)> editor (processor.createEditorIfNeeded(), close);

    MarkedPicture picture;
    picture.description = "The QX-5 pedal, with its knobs, footswitches, switches and lights marked and named";
    picture.width = editor->getWidth();
    picture.height = editor->getHeight();

    for (const auto& control : kControls)
    {
        const auto area = placeOfControl (*editor, *processor.parameters.getParameter (control.parameterId));
        // A part is marked round when its width and height differ by less than a pixel, as for a
        // knob's square bounds.
        picture.parts.push_back ({ control.partName, area, std::abs (area.getWidth() - area.getHeight()) < 1.0f });
    }
    for (const auto& [name, light] : { std::pair ("Effect light", QX5Editor::effectLight), std::pair ("Mode light", QX5Editor::modeLight),
                                       std::pair ("Peak light", QX5Editor::peakLight), std::pair ("Power light", QX5Editor::powerLight) })
        picture.parts.push_back ({ name, circleBounds (light.centre, light.radius), true });

    // The snapshot's scale of 2 doubles the pixels, while picture.width and picture.height stay at
    // the editor's own size.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    {
        // false starts picture.png empty. The inner scope ends the stream before the return, so
        // the block holds exactly the PNG's bytes.
        juce::MemoryOutputStream png (picture.png, false);
        juce::PNGImageFormat().writeImageToStream (image, png);
    }
    return picture;
}

} // namespace qx5::manual
